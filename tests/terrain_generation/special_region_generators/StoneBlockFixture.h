// A block of stone 64 columns wide whose highest stone level is 58, for the
// set pieces carved into it: the shipped tiles, items, loot, biomes and
// creature types are loaded, the event bus starts closed as during world
// generation, and a snapshot of the terrain, the items, the regions and the
// random sequence tells whether a refused set piece changed anything.
#pragma once

#include "../../creatures/ShippedCreatureTypes.h"
#include "FlatWorldFixture.h"
#include "../ShippedBiomes.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "random/HexRandom.h"
#include "terrain/HexColumn.h"
#include "terrain_generation/HexRegionTracker.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace stone_block {

constexpr int WORLD_SIZE = 64;
constexpr int SURFACE = 58; // the highest stone level

inline HexCoord up(const HexCoord& cell, int levels) { return HexCoord(cell.q, cell.r, cell.z + levels); }
inline HexCoord stepOf(int direction) {
    return HexCoord(HexCoord2d::HexCoord2dFromDirection(static_cast<HexCoord2d::HexDirection>(direction)));
}

// Everything a set piece may change.
struct Snapshot {
    std::vector<unsigned char> tiles;
    std::size_t items = 0;
    std::set<uint64_t> regions;
    int32_t nextDraw = 0;
    bool operator==(const Snapshot&) const = default;
};

class StoneBlockTest : public ::testing::Test {
protected:
    void SetUp() override {
        shipped::loadBiomes();
        loadShippedCreatureTypes();
        EventHandler::getInstance()->reset();
        TickHandler::getInstance()->setTick(1000);
        makeWorld();
    }
    void TearDown() override { EventHandler::getInstance()->reset(); }

    void makeWorld() {
        world = std::make_unique<HexWorld>(WORLD_SIZE, true, "stone_block", argv != nullptr ? 1 : 0, argv);
        testing::internal::CaptureStdout();
        const bool built = world->initializeWithoutEvents(FLAT_TERRAIN);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(built);
        EventHandler::getInstance()->terminate();
        terrain = world->getTerrain();
        stone = flat_world::tileId("stone");
        air = flat_world::tileId("air");
        for (int q = 0; q < WORLD_SIZE; ++q)
            for (int r = 0; r < WORLD_SIZE; ++r)
                terrain->getColumn(HexCoord2d(q, r)).setTileTypes(0, SURFACE + 1, static_cast<unsigned char>(stone));
        tracker = HexRegionTracker();
    }

    uint64_t tile(const HexCoord& cell) { return terrain->getTile(cell).getTypeId(); }
    static uint64_t tileId(const std::string& name) { return flat_world::tileId(name); }

    // Every item lying on the cell, by type name.
    std::vector<std::string> itemNamesOn(const HexCoord& cell) {
        std::vector<std::string> names;
        for (uint64_t id : terrain->getTile(cell).getItemsCopy())
            names.push_back(HexItemLibrary::getInstance()->getItemName(
                    static_cast<uint64_t>(world->getItem(id)->getProperty(HexItem::TYPE))));
        return names;
    }
    // Every item lying in the world whose type is one of the names: its cell
    // and orientation.
    struct Placed {
        std::string name;
        HexCoord cell;
        int32_t orientation = 0;
    };
    std::vector<Placed> itemsNamed(const std::set<std::string>& names) {
        std::vector<Placed> found;
        for (const auto& [id, item] : world->getAllItems()) {
            const std::string name =
                    HexItemLibrary::getInstance()->getItemName(static_cast<uint64_t>(item->getProperty(HexItem::TYPE)));
            if (names.contains(name)) found.push_back({name, item->getPosTerrain(), item->getProperty(HexItem::ORIENTATION)});
        }
        return found;
    }

    // Its last field is the next draw of the random sequence, which it
    // makes: compare snapshots taken after reseeding alike.
    Snapshot snapshot() {
        Snapshot shot;
        for (int q = 0; q < WORLD_SIZE; ++q)
            for (int r = 0; r < WORLD_SIZE; ++r)
                for (int z = 0; z < 64; ++z) shot.tiles.push_back(static_cast<unsigned char>(tile(HexCoord(q, r, z))));
        shot.items = world->getAllItems().size();
        shot.regions = tracker.getRegionIds();
        shot.nextDraw = HexRandom::getUniformInt(0, 1000000);
        return shot;
    }

    // Every tile of the plan stands in the terrain; an air cell may hold the
    // scenery the populator set on the floor below it.
    void expectPlanWritten(const std::map<HexCoord, uint64_t>& plan) {
        for (const auto& [cell, type] : plan) {
            const uint64_t written = tile(cell);
            if (type == air && written != air) {
                const auto below = plan.find(up(cell, -1));
                const bool onFloor = below == plan.end() ? tile(up(cell, -1)) != air : below->second != air;
                EXPECT_TRUE(onFloor) << "scenery stands on a floor: " << cell;
                continue;
            }
            ASSERT_EQ(written, type) << cell;
        }
    }

    // Air into the column above the cell up to the top: open to the sky.
    void openToSky(const HexCoord& cell) {
        for (int z = cell.z + 1; z < 64; ++z) terrain->setTile(HexCoord(cell.q, cell.r, z), air);
    }

    // The command line the world is made with: a set piece built from
    // blueprints finds "../data" beside the folder of argv[0].
    char** argv = nullptr;
    std::unique_ptr<HexWorld> world;
    HexTerrain* terrain = nullptr;
    HexRegionTracker tracker;
    uint64_t stone = 0;
    uint64_t air = 0;
};

} // namespace stone_block
