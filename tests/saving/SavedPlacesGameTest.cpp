// A founded human city works on a headless flat server beside a spawner, a
// respawn checkpoint, a looted bush due to grow back and a sprouting field.
// The server saves; the save is loaded without a tick run and saved again:
// every file comes out byte for byte the same, but for what a load or a save
// makes anew (the id counter, the colour keys of the terrain images, the
// numbers of recoloured sprites), and the terrain holds the same tiles. A
// server started from the second save goes on: its city makes and finishes
// tasks, the spawner spawns on its tick, the bush grows back and the field
// grows from its saved stage.
#include "HexWorld.h"
#include "TickHandler.h"
#include "cities/HexCity.h"
#include "cities/HexCityManager.h"
#include "cities/HexCityStockManager.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureLibrary.h"
#include "creatures/HexCreatureManager.h"
#include "creatures/HexRespawnManager.h"
#include "creatures/HexSpawnManager.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "items/HexItemMovementHandler.h"
#include "plants/HexPlantLibrary.h"
#include "plants/HexPlantManager.h"
#include "saving/SaveFileHandler.h"
#include "tasks/HexCityTaskDirector.h"
#include "tasks/HexCityTaskManager.h"
#include "tasks/TaskExecutor.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTileLibrary.h"
#include "terrain/HexTileRespawnManager.h"

#include "../GameRoot.h"
#include "../ShippedFlatServer.h"
#include "../TemporaryFolder.h"
#include "events/SubscriptionLabel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t SIZE = 64;
const HexCoord2d SPAWNER_COLUMN(56, 8);
const HexCoord2d CHECKPOINT_COLUMN(10, 50);
const HexCoord2d BUSH_COLUMN(8, 56);
const HexCoord2d FIELD_COLUMN(56, 56);

uint64_t tile(const std::string& name) { return HexTileLibrary::getInstance()->getTileId(name); }
uint32_t now() { return TickHandler::getInstance()->getTick(); }

// Ticks the server, giving the city crawler's thread the wall time that a
// server's 10 ms ticks would (half a millisecond a tick, paced in steps).
void run(ShippedFlatServer& server, uint32_t ticks) {
    for (uint32_t t = 0; t < ticks; ++t) {
        server.tick();
        if (t % 100 == 99) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// The tile type of every cell.
std::vector<uint64_t> terrainTiles(HexWorld& world) {
    std::vector<uint64_t> tiles;
    const HexCoord2d size = world.getTerrain()->getSize();
    for (int32_t q = 0; q < size.q; ++q) {
        for (int32_t r = 0; r < size.r; ++r) {
            for (int32_t z = 0; z < HexTerrain::TERRAIN_HEIGHT; ++z) {
                tiles.push_back(world.getTerrain()->getTile(HexCoord(q, r, z)).getTypeId());
            }
        }
    }
    return tiles;
}

// The text with the numbers of one comma-separated position blanked on the
// lines of one key: "base: 1,2,3" with position 1 gives "base: 1,#,3".
std::string blankPosition(const std::string& text, const std::string& key, std::size_t position) {
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(start, end - start);
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos && line.substr(0, colon).find_first_not_of(' ') != std::string::npos &&
            line.substr(line.find_first_not_of(' '), colon - line.find_first_not_of(' ')) == key) {
            std::size_t piece = colon + 2;
            for (std::size_t i = 0; i < position && piece != std::string::npos; ++i) {
                piece = line.find(',', piece);
                piece = piece == std::string::npos ? piece : piece + 1;
            }
            if (piece != std::string::npos) {
                const std::size_t pieceEnd = line.find_first_of(",\n", piece);
                line.replace(piece, pieceEnd - piece, "#");
            }
        }
        out += line;
        start = end;
    }
    return out;
}

// The game's output is captured to look for error lines at the end. The
// messages of failed checks are captured with it, so a failed test hands the
// capture on to standard error, also when an assertion returns early.
struct StdoutCapture {
    StdoutCapture() { testing::internal::CaptureStdout(); }
    ~StdoutCapture() {
        if (capturing) std::cerr << testing::internal::GetCapturedStdout();
    }
    std::string release() {
        capturing = false;
        std::string out = testing::internal::GetCapturedStdout();
        if (testing::Test::HasFailure()) std::cerr << out;
        return out;
    }
    bool capturing = true;
};

TEST(SavedPlacesGameTest, AWorkingCitySavedLoadedAndSavedAgainGivesTheSameFilesAndGoesOn) {
    auto root = std::make_shared<GameRoot>();
    StdoutCapture capture;
    HexItemLibrary* items = HexItemLibrary::getInstance();
    uint64_t cityId = 0;
    uint64_t citizen = 0;
    uint32_t spawnTick = 0;
    std::size_t alpacasAtSave = 0;
    uint32_t growthTick = 0;
    uint32_t bushTick = 0;
    HexCoord bush;
    HexCoord field;
    std::vector<uint64_t> savedTiles;
    std::size_t tasksAtSave = 0;
    {
        ShippedFlatServer server(root, 21, SIZE, "places", FLAT_TERRAIN);
        HexWorld* world = server.world();
        const auto put = [&](const std::string& name, const HexCoord& pos) {
            std::unique_ptr<HexItem> item = items->makeItem(world, items->getItemId(name), false);
            const uint64_t id = item->getId();
            world->addItem(std::move(item));
            world->getItemMovementHandler()->addItemToPos(id, pos);
        };
        // A workshop that the charter founds as a city, with logs about it.
        const HexCoord centre = world->getTopWalkableCoord(HexCoord2d(32, 32));
        for (const HexCoord& cell : HexCoord::generateAreaCoords(3, centre)) {
            world->getTerrain()->setTile(cell, tile("stone_floor"));
        }
        put("workbench", centre + HexCoord(2, 0, 0));
        put("workbench", centre + HexCoord(-2, 0, 0));
        put("city_charter", centre + HexCoord(1, 1, 0));
        for (int i = 0; i < 8; ++i) {
            put("wood_log", world->getTopWalkableCoord(HexCoord2d(26 + i, 39)));
        }
        for (int i = 0; i < 3; ++i) server.tick();
        ASSERT_EQ(world->getCityManager()->getAllCities().size(), 1u);
        HexCity* city = world->getCityManager()->getAllCities().begin()->second.get();
        cityId = city->getId();
        ASSERT_FALSE(city->getAllInhabitants().empty());
        citizen = *city->getAllInhabitants().begin();

        // Far from the city: a spawner of alpacas, a checkpoint the citizen
        // is bound to, a looted bush and a field sown with wheat.
        const uint64_t alpaca = HexCreatureLibrary::getInstance()->getCreatureId("alpaca");
        const HexCoord spawnPos = world->getTopWalkableCoord(SPAWNER_COLUMN);
        world->getSpawnManager()->addCreatureManager(std::make_unique<HexCreatureManager>(
            world, spawnPos, std::vector<HexCreatureManager::SpawnDef>{{1, alpaca}}, 5, 0, 2500));
        // One that has spawned its only alpaca and waits, idle.
        world->getSpawnManager()->addCreatureManager(std::make_unique<HexCreatureManager>(
            world, spawnPos + HexCoord(0, -4, 0), std::vector<HexCreatureManager::SpawnDef>{{1, alpaca}}, 1, 0, 500));
        const HexCoord checkpoint = world->getTopWalkableCoord(CHECKPOINT_COLUMN);
        world->getRespawnManager()->addRespawnCheckpoint(HexRespawnManager::RespawnCheckpointDef{checkpoint, 5});
        world->getRespawnManager()->setCreatureCheckpoint(
            citizen, world->getRespawnManager()->getAllCheckpointsDefs().begin()->first);
        bush = world->getTopWalkableCoord(BUSH_COLUMN) + HexCoord(0, 0, 1);
        bushTick = now() + 9000;
        world->getTileRespawnManager()->scheduleTileRespawn(bush, tile("berry_bush"), bushTick);
        field = world->getTopWalkableCoord(FIELD_COLUMN) + HexCoord(0, 0, 1);
        world->getPlantManager()->addPlant(field, HexPlantLibrary::getInstance()->getPlantId("wheat"), 0);

        const auto stockOf = [city] {
            int32_t stock = 0;
            for (const auto& [type, tiles] : city->getStockManager()->getAllStockTiles()) {
                stock += city->getStockManager()->getCurrentStock(type);
            }
            return stock;
        };
        run(server, 4000);
        // A loaded machine can leave the crawler behind the ticks: it gets
        // more wall time, and at most 2000 more ticks, to find the logs.
        for (int more = 0; more < 20 && stockOf() == 0; ++more) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            run(server, 100);
        }
        ASSERT_EQ(world->getTerrain()->getTile(field).getTypeId(), tile("wheat_sprout"));
        growthTick = static_cast<uint32_t>(world->getPlantManager()->getAllPlants().at(field).growth_tick);
        const HexCreatureManager* spawner = world->getSpawnManager()->getAllCreatureManagers().begin()->second.get();
        const HexCreatureManager* idle =
            std::next(world->getSpawnManager()->getAllCreatureManagers().begin())->second.get();
        ASSERT_EQ(idle->getNextSpawnTick(), 0u);
        ASSERT_EQ(idle->getAllManagedCreatures().size(), 1u);
        EXPECT_GT(stockOf(), 0) << "the city has stocked what lay about";
        alpacasAtSave = spawner->getAllManagedCreatures().size();
        ASSERT_LT(alpacasAtSave, 5u);
        spawnTick = spawner->getNextSpawnTick();
        ASSERT_GT(spawnTick, now());
        tasksAtSave = world->getCityTaskDirector()->getCityTaskManager(cityId)->getTaskCreators().size();
        ASSERT_GT(tasksAtSave, 0u);
        server.save();
        savedTiles = terrainTiles(*world);
    }

    // Loaded as a server loads, without a tick, and saved again.
    const std::string program = root->program();
    std::vector<char> argv0(program.begin(), program.end());
    argv0.push_back('\0');
    char* argv[2] = {argv0.data(), nullptr};
    {
        EventHandler::getInstance()->reset();
        EventHandler::getInstance()->initialize();
        auto world = std::make_unique<HexWorld>(SIZE, true, "places", 1, argv);
        ASSERT_TRUE(world->initializeWithoutEvents(FLAT_TERRAIN));
        world->initializeWithEvents();
        EventHandler::getInstance()->processEvents();
        EXPECT_EQ(terrainTiles(*world), savedTiles);
        ASSERT_EQ(SaveFileHandler(1, argv, "again").saveWorld(world.get()), SaveFileHandler::SaveResult::SAVED);
        EventHandler::getInstance()->reset();
        EventHandler::getInstance()->initialize();
    }
    std::size_t compared = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root->saves() / "places")) {
        const fs::path file = fs::relative(entry.path(), root->saves() / "places");
        // The terrain images are keyed by colours drawn anew at each save;
        // their tiles are compared above.
        if (!entry.is_regular_file() || *file.begin() == "terrain") continue;
        std::string first = TemporaryFolder::read(entry.path().string());
        std::string second = TemporaryFolder::read((root->saves() / "again" / file).string());
        if (file == "tick.txt") {
            // The id counter also counts the ids a load draws (implicit
            // abilities, farm plots); only the tick must be the same.
            first = first.substr(0, first.find("uid"));
            second = second.substr(0, second.find("uid"));
        } else if (file == "creatures.txt") {
            // Recoloured sprites are numbered anew by a load; the creatures
            // name them, and the names are the same.
            first = blankPosition(blankPosition(first, "base", HexCreature::GRAPHICS_ID), "active",
                                  HexCreature::GRAPHICS_ID);
            second = blankPosition(blankPosition(second, "base", HexCreature::GRAPHICS_ID), "active",
                                   HexCreature::GRAPHICS_ID);
        }
        EXPECT_EQ(first, second) << file;
        ++compared;
    }
    EXPECT_GE(compared, 17u);
    for (const char* place : {"cities.txt", "spawns.txt", "respawns.txt", "tile_respawn.txt", "plants.txt"}) {
        EXPECT_FALSE(TemporaryFolder::read((root->saves() / "again" / place).string()).empty()) << place;
    }

    // A server started from the second save goes on where the first stopped.
    {
        ShippedFlatServer server(root, 21, SIZE, "again", FLAT_TERRAIN);
        HexWorld* world = server.world();
        ASSERT_EQ(world->getCityManager()->getAllCities().count(cityId), 1u);
        EXPECT_EQ(world->getCityTaskDirector()->getCityTaskManager(cityId)->getTaskCreators().size(), tasksAtSave);
        EXPECT_EQ(world->getRespawnManager()->getCreatureRespawnPos(citizen),
                  std::optional<HexCoord>(world->getTopWalkableCoord(CHECKPOINT_COLUMN)));
        int created = 0;
        int completed = 0;
        std::vector<std::unique_ptr<EventSubscription>> counters;
        counters.push_back(EventHandler::subscribeToEvent(
            HexEvent::TASK_CREATED_EVENT, [&](HexEvent*) { ++created; }, subscriptionLabel()));
        counters.push_back(EventHandler::subscribeToEvent(
            HexEvent::TASK_FINISHED_EVENT,
            [&](HexEvent* event) {
                if (event->getValue<uint32_t>(HexEvent::TASK_RESULT) == TaskExecutor::TASK_COMPLETED) ++completed;
            },
            subscriptionLabel()));
        const HexCreatureManager* spawner = world->getSpawnManager()->getAllCreatureManagers().begin()->second.get();
        ASSERT_EQ(spawner->getNextSpawnTick(), spawnTick);
        ASSERT_TRUE(now() < spawnTick && spawnTick < growthTick && growthTick < bushTick);
        run(server, spawnTick - 1 - now());
        EXPECT_EQ(spawner->getAllManagedCreatures().size(), alpacasAtSave);
        run(server, 1);
        EXPECT_EQ(spawner->getAllManagedCreatures().size(), alpacasAtSave + 1)
            << "the spawner spawns on its saved tick";
        run(server, growthTick - 1 - now());
        EXPECT_EQ(world->getTerrain()->getTile(field).getTypeId(), tile("wheat_sprout"));
        run(server, 1);
        EXPECT_EQ(world->getTerrain()->getTile(field).getTypeId(), tile("wheat_young"));
        run(server, bushTick - 1 - now());
        EXPECT_NE(world->getTerrain()->getTile(bush).getTypeId(), tile("berry_bush"));
        run(server, 1);
        EXPECT_EQ(world->getTerrain()->getTile(bush).getTypeId(), tile("berry_bush"));
        EXPECT_GT(created, 0) << "the city makes tasks after the load";
        EXPECT_GT(completed, 0) << "and its citizens finish them";
    }
    const std::string out = capture.release();
    const std::size_t error = out.find("Error");
    EXPECT_EQ(error, std::string::npos) << out.substr(
        error == std::string::npos ? 0 : (error > 2000 ? error - 2000 : 0), 4000);
}

} // namespace
