/*
 * Covers the behaviours that approach an item, a creature or a tile, each bound to one name or
 * tile type at construction. Items and creatures arrive as target announcements that carry a name,
 * and a behaviour reacts to its own name; tiles arrive as proximity events. Once a target is held,
 * the mover searches a path, the score rises to 1, and it falls back to -1 on arrival, on failure
 * or when the target is cleared. Most cases use an open corridor, so the expected end cell is the
 * one next to the target.
 */
#include "behavior/behaviors/BehaviorGoToCreature.h"
#include "behavior/behaviors/BehaviorGoToItem.h"
#include "behavior/behaviors/BehaviorGoToTile.h"

#include "BehaviorTestSupport.h"
#include "HexStringLibrary.h"
#include "behavior/HexCreaturePathMover.h"

#include <gtest/gtest.h>

using namespace behavior_test;

namespace {

constexpr uint64_t ITEM = 5001;
constexpr uint64_t OTHER = 3002;

class BehaviorGoToTargetTest : public BehaviorTest {
protected:
    void SetUp() override {
        BehaviorTest::SetUp();
        draw({"################", "#..............#", "################"});
        food = HexStringLibrary::getInstance()->addString("go_to_test_food");
        prey = HexStringLibrary::getInstance()->addString("go_to_test_prey");
    }
    void announceItem(uint64_t name, uint64_t item) {
        // The event is queued and then drained, so the behaviour has handled it by the time the
        // helper returns.
        EventHandler::addEvent(HexEvent::makeItemTargetSetEvent(WALKER, name, item));
        drain();
    }
    void announceCreature(uint64_t name, uint64_t target) {
        EventHandler::addEvent(HexEvent::makeCreatureTargetSetEvent(WALKER, name, target));
        drain();
    }
    HexItem* itemAt(const HexCoord& pos) {
        putItem(ITEM, pos);
        HexItem* item = world.getItem(ITEM);
        // The position is also set on the item itself, since the behaviour test later changes that
        // same field to take the item off the terrain.
        item->setPos(pos);
        return item;
    }

    uint64_t food = 0;
    uint64_t prey = 0;
};

} // namespace

TEST_F(BehaviorGoToTargetTest, GoesToTheItemOfItsNameWhileItLiesOnTheTerrain) {
    HexItem* item = itemAt(at(9, 1));
    auto* go = adopt(std::make_unique<BehaviorGoToItem>(&world, food));
    EXPECT_EQ(go->getPathMover()->getPathConfig().vertical_stop_distance, 2) << "the walker's reach in height";

    announceItem(prey, ITEM);
    EXPECT_EQ(go->getTargetItem(), 0u) << "an announcement under another name changes nothing";
    announceItem(food, ITEM);
    EXPECT_EQ(go->getApproachedItem(), ITEM);
    EXPECT_TRUE(reports.empty()) << "the mover's score stands until the search answers";
    // Unlike the creature behaviour below, which reports 1 at once, this one needs the search's
    // answer first; five ticks leave room for it.
    ASSERT_TRUE(tickUntil([&] { return lastReport() == 1; }, 5));
    go->start();
    ASSERT_TRUE(tickUntil([&] { return lastReport() == -1; }));
    EXPECT_EQ(walker->getPos(), at(8, 1));

    item->setPos(4, 0); // picked up into a container
    // Called directly, so the check does not depend on when the next update would come.
    go->updateState();
    EXPECT_EQ(go->getApproachedItem(), 0u);
    EXPECT_FALSE(go->getPathMover()->isTargetValid());
    // The approached item dropped to 0 when the item left the terrain; the target item is a
    // separate value, cleared here by announcing id 0 under the behaviour's name.
    announceItem(food, 0);
    EXPECT_EQ(go->getTargetItem(), 0u);
    EXPECT_TRUE(pathFound().empty()) << "nothing announced without a failed search";
}

TEST_F(BehaviorGoToTargetTest, AnUnreachableItemIsAnnouncedForTheTargetSetters) {
    // Replaces the open corridor of SetUp: the wall at column 4 cuts the walker off from the item
    // at column 9.
    draw({"################", "#...#..........#", "################"});
    itemAt(at(9, 1));
    auto* go = adopt(std::make_unique<BehaviorGoToItem>(&world, food));
    announceItem(food, ITEM);
    serverTicks(5);
    EXPECT_EQ(go->getScore(), -1);
    // Exactly one pair is expected, the item's id with false, although five ticks have passed
    // since the announcement.
    EXPECT_EQ(pathFound(), (std::vector<std::pair<uint64_t, bool>>{{ITEM, false}}));
}

TEST_F(BehaviorGoToTargetTest, GoesToTheCreatureOfItsNameAndIgnoresOtherNames) {
    HexCreature* target = addCreature(OTHER, at(9, 1));
    auto* go = adopt(std::make_unique<BehaviorGoToCreature>(&world, prey));
    EXPECT_EQ(go->getPathMover()->getPathConfig().search_limit, 50);
    announceCreature(food, OTHER);
    EXPECT_EQ(go->getTargetCreature(), 0u) << "a target set under another name is not this behaviour's";
    EXPECT_TRUE(reports.empty());

    announceCreature(prey, OTHER);
    EXPECT_EQ(reports, (std::vector<int>{1})) << "1 at once while the search is pending";
    go->start();
    ASSERT_TRUE(tickUntil([&] { return lastReport() == -1; }));
    EXPECT_EQ(walker->getPos(), at(8, 1));
    // Three columns further on, the target is out of reach of the walker at 8, so the score must
    // rise again without a new announcement.
    world.setCreature(target, at(12, 1));
    drain();
    EXPECT_EQ(lastReport(), 1) << "the target moved: a new search is pending";
    announceCreature(prey, 0);
    ASSERT_TRUE(tickUntil([&] { return lastReport() == -1; }, 5));
    EXPECT_FALSE(go->getPathMover()->isTargetValid());
}

TEST_F(BehaviorGoToTargetTest, GoesToTheFirstTileOfItsTypeUntilThatOneLeaves) {
    const uint64_t water = flat_world::tileId("water");
    auto* go = adopt(std::make_unique<BehaviorGoToTile>(&world, water));
    // The handler is called directly, without the event queue. The event made here lives until the
    // end of the statement, long enough for the call.
    go->processTileProximityEvent(HexEvent::makeTileEnterProximityEvent(at(9, 1, 2), water).get());
    go->processTileProximityEvent(HexEvent::makeTileEnterProximityEvent(at(12, 1, 2), water).get());
    EXPECT_EQ(go->getTargetTile(), at(9, 1, 2)) << "the second tile is ignored";
    ASSERT_TRUE(tickUntil([&] { return lastReport() == 1; }, 5));

    // The tile is compared by position, not by type: both are water, yet the departure of the one
    // at column 12 must not drop the one at column 9.
    go->processTileProximityEvent(HexEvent::makeTileLeftProximityEvent(at(12, 1, 2), water).get());
    EXPECT_TRUE(go->hasTargetTile()) << "another tile left: nothing changes";
    go->processTileProximityEvent(HexEvent::makeTileLeftProximityEvent(at(9, 1, 2), water).get());
    EXPECT_FALSE(go->hasTargetTile()) << "no look among the tiles still inside";
    ASSERT_TRUE(tickUntil([&] { return lastReport() == -1; }, 5));
}
