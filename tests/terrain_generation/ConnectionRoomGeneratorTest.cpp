// The connection room built into a flat world of 48 x 48 columns: the hall
// with its doors, pads, pillars, checkpoint and chamber loot, the exit room
// with its two floors and spiral stair, its region, and the shape tests that
// keep it from being built.
#include "FlatWorldFixture.h"
#include "ShippedBiomes.h"
#include "TemporaryFolder.h"
#include "abilities/StepTeleportAbility.h"
#include "creatures/HexRespawnManager.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "items/HexLootLibrary.h"
#include "terrain_generation/ConnectionRoomGenerator.h"
#include "terrain_generation/HexRegionTracker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using flat_world::tileId;

uint64_t loadChamberLoot() {
    static const uint64_t loot = [] {
        shipped::loadBiomes();
        TemporaryFolder data;
        HexLootLibrary::getInstance()->loadFile(
                data.write("loot.txt", "connection_chamber\n{\n    LOOT: sharp_stone, 2\n}\n"));
        return HexLootLibrary::getInstance()->getLootId("connection_chamber");
    }();
    return loot;
}

class ConnectionRoomGeneratorTest : public ::testing::Test {
protected:
    // E = (10, 10, 30), running in direction 1 (one column along q a step).
    const HexCoord entry{10, 10, 30};
    const HexCoord2d::HexDirection direction = HexCoord2d::HexDirection(1);

    void SetUp() override {
        loot = loadChamberLoot();
        EventHandler::getInstance()->reset();
        EventHandler::getInstance()->initialize();
        TickHandler::getInstance()->setTick(1000);
        testing::internal::CaptureStdout();
        const bool built = world.initializeWithoutEvents(FLAT_TERRAIN);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(built);
        terrain = world.getTerrain();
        // The floor the entry pad lies on.
        terrain->setTile(entry, tileId("brick"));
        EventHandler::getInstance()->processEvents();
        EventHandler::getInstance()->terminate();
    }
    void TearDown() override { EventHandler::getInstance()->reset(); }

    ConnectionRoomGenerator::GenerationOutput generate(const std::set<HexCoord>& forbidden) {
        ConnectionRoomGenerator generator(&world, &tracker);
        return generator.generateConnectionRoom({entry, direction, loot}, forbidden);
    }
    uint64_t tile(int q, int r, int z) { return terrain->getTile(HexCoord(q, r, z)).getTypeId(); }
    // The items of a type lying on the cells.
    std::vector<HexItem*> itemsOn(const std::set<HexCoord>& cells, const std::string& name) {
        const uint64_t type = HexItemLibrary::getInstance()->getItemId(name);
        std::vector<HexItem*> found;
        for (const HexCoord& cell : cells)
            for (uint64_t id : terrain->getTile(cell).getItemsCopy())
                if (static_cast<uint64_t>(world.getItem(id)->getProperty(HexItem::TYPE)) == type)
                    found.push_back(world.getItem(id));
        return found;
    }
    std::set<HexCoord> level(int z, int size = 48) {
        std::set<HexCoord> cells;
        for (int q = 0; q < size; ++q)
            for (int r = 0; r < size; ++r) cells.insert(HexCoord(q, r, z));
        return cells;
    }

    HexWorld world{48, true, "connection_world", 0, nullptr};
    HexTerrain* terrain = nullptr;
    HexRegionTracker tracker;
    uint64_t loot = 0;
};

TEST_F(ConnectionRoomGeneratorTest, BuildsTheHallTheChambersAndTheExitRoom) {
    const ConnectionRoomGenerator::GenerationOutput room = generate({});
    ASSERT_TRUE(room.success);
    ConnectionRoomGenerator shapes(&world, &tracker);
    EXPECT_EQ(room.roomCells, shapes.createRoomShape(entry, direction));
    EXPECT_EQ(room.exitRoomCells, shapes.createExitRoomShape(HexCoord(34, 10, 30), direction));
    EXPECT_EQ(room.exitRoomCells.count(HexCoord(38, 10, 30)), 1u) << "the exit room's centre";

    const uint64_t brick = tileId("brick"), door = tileId("reinforced_wood_door"), air = tileId("air");
    // Brick floor and walls, air inside, no ceiling.
    EXPECT_EQ(tile(25, 10, 30), brick);
    EXPECT_EQ(tile(25, 10, 31), air);
    EXPECT_EQ(tile(25, 4, 32), brick) << "the side wall";
    EXPECT_EQ(tile(25, 10, 35), air);
    // The doors, four levels high: the near and far walls, either side of the
    // middle chamber on the axis, and four columns to the sides.
    const std::vector<HexCoord> doors = {HexCoord(11, 10, 30), HexCoord(34, 10, 30), HexCoord(20, 10, 30),
                                         HexCoord(18, 14, 30), HexCoord(22, 6, 30),  HexCoord(26, 10, 30),
                                         HexCoord(24, 14, 30), HexCoord(28, 6, 30)};
    for (const HexCoord& cell : doors)
        for (int z = 31; z <= 34; ++z) EXPECT_EQ(tile(cell.q, cell.r, z), door) << cell << " at " << z;
    // The first pillar line starts two columns to the left of the axis.
    for (int z = 30; z <= 34; ++z) EXPECT_EQ(tile(19, 12, z), brick);
    EXPECT_EQ(tile(24, 12, 33), brick) << "the line's end";

    // The exit room: brick floors at z - 5 and z, air between, a stair in
    // the ring of the lowest core cell and an open centre shaft.
    EXPECT_EQ(tile(41, 10, 25), brick);
    EXPECT_EQ(tile(41, 10, 27), air);
    EXPECT_EQ(tile(41, 10, 30), brick);
    for (int z = 26; z <= 34; ++z) EXPECT_EQ(tile(38, 10, z), air) << z;
    EXPECT_EQ(tile(37, 10, 26), brick) << "the first step, two high";
    EXPECT_EQ(tile(37, 10, 27), air);
    EXPECT_EQ(tile(39, 10, 29), brick) << "the fourth step, five high";
    EXPECT_EQ(tile(39, 10, 30), air) << "opened through the upper floor";

    // A pad before every door sends a creature to the cell beyond it.
    std::set<HexCoord> padCells;
    for (const HexCoord& cell : doors) padCells.insert(cell - HexCoord(1, 0, 0));
    const std::vector<HexItem*> pads = itemsOn(padCells, "teleport_base");
    ASSERT_EQ(pads.size(), 8u);
    for (const HexCoord& cell : doors) {
        const std::vector<HexItem*> pad = itemsOn({cell - HexCoord(1, 0, 0)}, "teleport_base");
        ASSERT_EQ(pad.size(), 1u) << cell;
        EXPECT_EQ(pad[0]->getProperty(HexItem::ORIENTATION), 1);
        ASSERT_FALSE(pad[0]->getAbilities().empty());
        auto* teleport = dynamic_cast<StepTeleportAbility*>(world.getAbility(pad[0]->getAbilities().front()));
        ASSERT_NE(teleport, nullptr);
        EXPECT_TRUE(teleport->isTargetSet());
        EXPECT_EQ(teleport->getTargetPos(), cell + HexCoord(1, 0, 0));
    }

    const auto& checkpoints = world.getRespawnManager()->getAllCheckpointsDefs();
    ASSERT_EQ(checkpoints.size(), 1u);
    EXPECT_EQ(checkpoints.begin()->second.pos, HexCoord(31, 10, 30));
    EXPECT_EQ(checkpoints.begin()->second.dist, 3);

    // One loot per chamber, each on the walkable floor of the hall.
    const std::vector<HexItem*> stones = itemsOn(level(30), "sharp_stone");
    EXPECT_EQ(stones.size(), 3u);

    // The hall is a region of its own; the exit room's own cells are none.
    const uint64_t region = tracker.getRegion(HexCoord(25, 10, 30));
    EXPECT_NE(region, 0u);
    EXPECT_EQ(tracker.getRegionCoords(region), room.roomCells);
    EXPECT_EQ(tracker.getRegion(HexCoord(38, 10, 30)), 0u);
}

TEST_F(ConnectionRoomGeneratorTest, AnyOverlapFailsBeforeAnythingIsBuilt) {
    const uint64_t air = tileId("air");
    // One forbidden cell inside the hall.
    ConnectionRoomGenerator::GenerationOutput room = generate({HexCoord(25, 10, 32)});
    EXPECT_FALSE(room.success);
    EXPECT_TRUE(room.roomCells.empty());
    EXPECT_TRUE(room.exitRoomCells.empty());
    // One ring around the exit room is kept clear too.
    EXPECT_FALSE(generate({HexCoord(43, 10, 30)}).success);
    // A cell held by any region.
    tracker.addToRegion(HexCoord(30, 12, 31), 77);
    EXPECT_FALSE(generate({}).success);
    // Off the terrain: the exit room reaches five levels down.
    EXPECT_FALSE(ConnectionRoomGenerator(&world, &tracker)
                         .generateConnectionRoom({HexCoord(10, 10, 3), direction, loot}, {})
                         .success);

    EXPECT_EQ(tile(25, 10, 30), air);
    EXPECT_EQ(tile(38, 10, 25), air);
    EXPECT_TRUE(itemsOn(level(30), "teleport_base").empty());
    EXPECT_TRUE(world.getRespawnManager()->getAllCheckpointsDefs().empty());
    EXPECT_EQ(tracker.getRegionIds(), (std::set<uint64_t>{77}));
}

TEST_F(ConnectionRoomGeneratorTest, TheHallNeedsNoMarginAroundIt) {
    // Seven columns from the axis: just outside the hall.
    EXPECT_TRUE(generate({HexCoord(20, 17, 30)}).success);
}

TEST_F(ConnectionRoomGeneratorTest, ChamberCrawlsCountEveryCellTakenAgainstTheirLimit) {
    ConnectionRoomGenerator generator(&world, &tracker);
    const HexCoord centre(24, 24, 1);
    const std::vector<HexCoord> ring = HexCoord::generateAreaCoords(1, centre);
    EXPECT_EQ(generator.crawlArea(centre, 7), std::set<HexCoord>(ring.begin(), ring.end()));
    const std::set<HexCoord> limited = generator.crawlArea(centre, 1000);
    EXPECT_LT(limited.size(), 1000u) << "cells taken twice count twice";
    EXPECT_GT(limited.size(), 100u);
    // The seed is taken without a floor.
    EXPECT_EQ(generator.crawlArea(HexCoord(24, 24, 20), 1000), (std::set<HexCoord>{HexCoord(24, 24, 20)}));
}

} // namespace
