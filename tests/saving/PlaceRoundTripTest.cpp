// The places of a world (a hand-made city with a room and a stocked helmet,
// a spawner with a creature of its own, a checkpoint with a bound creature,
// a looted tile and a sprouted field) are saved, the world is started again
// from that save as a server starts, and saved once more: the place files
// come out byte for byte the same, the loaded city is running, and what
// waits for a tick happens on that tick.
#include "../TemporaryFolder.h"
#include "../cities/ShippedCityDefinitions.h"
#include "../items/ShippedLootAndCrafting.h"
#include "HexWorld.h"
#include "TickHandler.h"
#include "cities/HexCity.h"
#include "cities/HexCityManager.h"
#include "cities/HexCityStockManager.h"
#include "cities/HexRoom.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureLibrary.h"
#include "creatures/HexCreatureManager.h"
#include "creatures/HexRespawnManager.h"
#include "creatures/HexSpawnManager.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "items/HexItemMovementHandler.h"
#include "plants/HexPlantLibrary.h"
#include "plants/HexPlantManager.h"
#include "saving/SaveFileHandler.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTileLibrary.h"
#include "terrain/HexTileRespawnManager.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// The test requires each of these to be non-empty as well as equal in both saves, since two empty
// files would also compare equal.
const char* const PLACE_FILES[] = {"cities.txt", "spawns.txt", "respawns.txt", "tile_respawn.txt", "plants.txt"};

// The city, the spawner, the looted tile and the field each get a cell of their own. LOOTED has to
// be air in the flat terrain, because the test reads it as air up to tick 1059 without ever
// clearing it.
const HexCoord CITY_FLOOR(3, 2, 1);
const HexCoord SPAWN_POS(12, 12, 1);
const HexCoord LOOTED(5, 5, 2);
const HexCoord FIELD(6, 6, 2);

uint64_t tile(const std::string& name) { return HexTileLibrary::getInstance()->getTileId(name); }

class PlaceRoundTripTest : public testing::Test {
protected:
    // The order of these three matters, as members are initialised in the order they are declared:
    // the path needs the folder, and argv[0] points into the buffer of executable, which must
    // therefore not be reassigned later.
    TemporaryFolder folder;
    std::string executable = (folder.path() / "bin" / "quillmarsh").string();
    char* argv[1] = {executable.data()};

    // Definitions are loaded before a world can ask for their ids, and bin is created so that the
    // path in argv[0] has a real folder. The tick starts at 1000, and the due ticks 1030 and 1060
    // in the test are counted from there.
    void SetUp() override {
        loadShippedCityDependencies();
        shipped::loadLootAndCrafting();
        fs::create_directories(folder.path() / "bin");
        EventHandler::getInstance()->reset();
        EventHandler::getInstance()->initialize();
        TickHandler::getInstance()->setTick(1000);
    }
    void TearDown() override { EventHandler::getInstance()->reset(); }

    static void drain() { EventHandler::getInstance()->processEvents(); }
    static uint32_t now() { return TickHandler::getInstance()->getTick(); }
    // Advances one tick at a time and handles the events of each before the next, so something due
    // on tick t has happened on return and something due on t + 1 has not. From 1000,
    // runUntil(1029) handles 1001 to 1029; a tick already reached does nothing. The caller must
    // not be capturing stdout itself, as gtest allows one capture at a time.
    static void runUntil(uint32_t t) {
        testing::internal::CaptureStdout();
        for (uint32_t tick = now() + 1; tick <= t; ++tick) {
            TickHandler::getInstance()->setTick(tick);
            EventHandler::addEvent(HexEvent::makeTickEvent(tick));
            drain();
        }
        testing::internal::GetCapturedStdout();
    }
    // The saves folder lies beside bin, where argv[0] places the executable, with one subfolder
    // for each world name.
    std::string fileOf(const std::string& world, const std::string& file) {
        return TemporaryFolder::read((folder.path() / "saves" / world / file).string());
    }

    // A world that starts as a server starts: from its save when there is one.
    std::unique_ptr<HexWorld> startWorld(const std::string& name) {
        auto world = std::make_unique<HexWorld>(16, true, name, 1, argv);
        testing::internal::CaptureStdout();
        const bool built = world->initializeWithoutEvents(FLAT_TERRAIN);
        world->initializeWithEvents();
        testing::internal::GetCapturedStdout();
        // Checked only after the capture has ended, or the failure text would be swallowed with
        // the world's own output.
        EXPECT_TRUE(built);
        drain();
        return world;
    }

    // Has to run at tick 1000, since the spawner and the looted tile get due ticks relative to
    // now(). Fixed ids (30, 40, 900, 910, 920) let the test find the same things again in the
    // loaded world.
    static void populate(HexWorld& world) {
        const uint64_t helmet = HexItemLibrary::getInstance()->getItemId("leather_helmet");
        auto city = std::make_unique<HexCity>(&world, 30);
        city->setGroundType(tile("grass"));
        city->setArea({CITY_FLOOR});
        city->addToFloors(CITY_FLOOR);
        auto room = std::make_unique<HexRoom>(&world);
        room->setId(40);
        room->setType("storeroom");
        room->setShape({CITY_FLOOR});
        room->addToFloors(CITY_FLOOR);
        room->addStockedItem(helmet);
        city->addRoom(std::move(room));
        std::unique_ptr<HexItem> item = HexItemLibrary::getInstance()->makeItem(&world, helmet, false);
        // The id is read before the item is moved into the world, which leaves the pointer null.
        const uint64_t itemId = item->getId();
        world.addItem(std::move(item));
        world.getItemMovementHandler()->addItemToPos(itemId, CITY_FLOOR, -1);
        city->getStockManager()->addStockTile(helmet, CITY_FLOOR, true);
        // The city is handed over with its room and stock tile already set. The local pointer is
        // null from here on, so the test fetches the city from the manager by its id, 30.
        world.getCityManager()->addCity(std::move(city));

        const uint64_t goblin = HexCreatureLibrary::getInstance()->getCreatureId("goblin");
        // The last argument is 1000 + 30 = 1030, the tick on which the test expects the creature
        // to appear.
        world.getSpawnManager()->addCreatureManager(std::make_unique<HexCreatureManager>(
            900, &world, SPAWN_POS, std::vector<HexCreatureManager::SpawnDef>{{1, goblin}}, 1, 0, 500, now() + 30));
        world.getRespawnManager()->addRespawnCheckpoint(910, {HexCoord(8, 8, 1), 4});
        // Only the id 920 is bound to the checkpoint; no creature with that id is made here.
        world.getRespawnManager()->setCreatureCheckpoint(920, 910);
        world.getTileRespawnManager()->scheduleTileRespawn(LOOTED, tile("berry_bush"), now() + 60);
        world.getPlantManager()->addPlant(FIELD, HexPlantLibrary::getInstance()->getPlantId("wheat"), 0);
        drain();
    }
};

} // namespace

TEST_F(PlaceRoundTripTest, SaveStartSaveGivesTheSameFilesAndTheWorldGoesOn) {
    // Both values are kept outside the block, because the first world is destroyed before they are
    // compared with the loaded one.
    int32_t stock = 0;
    uint32_t growthTick = 0;
    {
        std::unique_ptr<HexWorld> world = startWorld("first");
        populate(*world);
        stock = world->getCityManager()->getCity(30)->getStockManager()->getCurrentStock(
            HexItemLibrary::getInstance()->getItemId("leather_helmet"));
        ASSERT_EQ(world->getTerrain()->getTile(FIELD).getTypeId(), tile("wheat_sprout"));
        // The growth tick is taken from the plant instead of being written down as a number, so
        // the test follows whatever tick the plant manager chose.
        growthTick = static_cast<uint32_t>(world->getPlantManager()->getAllPlants().at(FIELD).growth_tick);
        world->setWorldUid(std::string(100, 'p'));
        ASSERT_EQ(SaveFileHandler(1, argv, "first").saveWorld(world.get()), SaveFileHandler::SaveResult::SAVED);
        // Both worlds share one event handler, so it is put back to its starting state before the
        // second world begins.
        EventHandler::getInstance()->reset();
        EventHandler::getInstance()->initialize();
    }
    ASSERT_EQ(now(), 1000u);
    std::unique_ptr<HexWorld> loaded = startWorld("first");
    // Saved under another name so the files of the first save stay as they were for the
    // comparison. No tick runs between loading and saving, so a difference can't come from the
    // world having moved on.
    ASSERT_EQ(SaveFileHandler(1, argv, "second").saveWorld(loaded.get()), SaveFileHandler::SaveResult::SAVED);
    for (const char* file : PLACE_FILES) {
        EXPECT_FALSE(fileOf("first", file).empty()) << file;
        EXPECT_EQ(fileOf("first", file), fileOf("second", file)) << file;
    }

    // The city runs: it counts its stock and sees items put on its floor.
    HexCity* city = loaded->getCityManager()->getCity(30);
    ASSERT_FALSE(city->isPlaceholder());
    EXPECT_EQ(city->getStockManager()->getCurrentStock(HexItemLibrary::getInstance()->getItemId("leather_helmet")),
              stock);
    // The comparison above would also hold if both worlds counted 0; this pins the count to the
    // one helmet.
    EXPECT_EQ(stock, 1);
    std::vector<uint64_t> placed;
    // The lambda writes to placed by reference, so placed is declared first and outlives the
    // subscription result.
    auto watch = EventHandler::subscribeToEvent(
        HexEvent::ITEM_PLACED_ON_CITY_EVENT,
        [&placed](HexEvent* event) { placed.push_back(event->getValue<uint64_t>(HexEvent::CITY_ID)); },
        subscriptionLabel());
    std::unique_ptr<HexItem> item = HexItemLibrary::getInstance()->makeItem(
        loaded.get(), HexItemLibrary::getInstance()->getItemId("leather_boots"), false);
    const uint64_t boots = item->getId();
    loaded->addItem(std::move(item));
    loaded->getItemMovementHandler()->addItemToPos(boots, CITY_FLOOR, -1);
    drain();
    // Exactly one entry is expected: an empty list would mean the loaded city missed the boots,
    // two that it reported them twice.
    EXPECT_EQ(placed, (std::vector<uint64_t>{30}));

    // The checkpoint still holds its creature.
    EXPECT_EQ(loaded->getRespawnManager()->getCreatureRespawnPos(920), HexCoord(8, 8, 1));

    // The spawner spawns on its tick, the looted tile grows back on its own,
    // the wheat grows on from its sprout.
    const HexCreatureManager* spawner = loaded->getSpawnManager()->getCreatureManager(900);
    // Each wait is checked on the tick before it is due and on the due tick itself, so firing
    // early fails as well as firing late.
    runUntil(1029);
    EXPECT_TRUE(spawner->getAllManagedCreatures().empty());
    runUntil(1030);
    EXPECT_EQ(spawner->getAllManagedCreatures().size(), 1u);
    runUntil(1059);
    EXPECT_EQ(loaded->getTerrain()->getTile(LOOTED).getTypeId(), tile("air"));
    runUntil(1060);
    EXPECT_EQ(loaded->getTerrain()->getTile(LOOTED).getTypeId(), tile("berry_bush"));
    // This needs growthTick to lie beyond 1060. With an earlier one runUntil would do nothing
    // here, and the wheat would already have grown.
    runUntil(growthTick - 1);
    EXPECT_EQ(loaded->getTerrain()->getTile(FIELD).getTypeId(), tile("wheat_sprout"));
    runUntil(growthTick);
    EXPECT_EQ(loaded->getTerrain()->getTile(FIELD).getTypeId(), tile("wheat_young"));
}
