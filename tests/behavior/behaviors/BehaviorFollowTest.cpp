/*
 * Checks the two following behaviours in a corridor one row high, where the column the walker
 * stops on shows its stop distance directly. The fixture adopts a behaviour, a target or master is
 * then supplied through the world, and the tests tick the server until the reported score changes.
 * A score of 1 asks to run and -1 withdraws. Path searches take ticks to answer, so the tests wait
 * on conditions with a tick limit instead of counting exact ticks.
 */
#include "behavior/behaviors/BehaviorFollowMaster.h"
#include "behavior/behaviors/BehaviorFollowTarget.h"

#include "BehaviorTestSupport.h"
#include "behavior/HexCreaturePathMover.h"
#include "creatures/HexCreatureMasterManager.h"

#include <gtest/gtest.h>

using namespace behavior_test;

namespace {

constexpr uint64_t OTHER = 3002;

class BehaviorFollowTest : public BehaviorTest {
protected:
    void SetUp() override {
        BehaviorTest::SetUp();
        draw({"################", "#..............#", "################"});
    }
};

} // namespace

TEST_F(BehaviorFollowTest, TargetConfigurationFollowsTheAttackRange) {
    struct Case {
        int range;
        HexSuperPathFinder::PathType type;
        int distance;
    };
    // Ranges 0 and 1 share one configuration, REACH at distance 1; range 4 switches to AT_DISTANCE
    // with the range itself as distance. The range is set before each behaviour is built, so these
    // are the values taken at construction.
    for (const Case& c : std::vector<Case>{{0, HexSuperPathFinder::REACH, 1},
                                           {1, HexSuperPathFinder::REACH, 1},
                                           {4, HexSuperPathFinder::AT_DISTANCE, 4}}) {
        setAttackRange(c.range);
        auto* follow = adopt(std::make_unique<BehaviorFollowTarget>(&world));
        const HexSuperPathFinder::PathFindConfig& config = follow->getPathMover()->getPathConfig();
        EXPECT_EQ(config.path_type, c.type) << "range " << c.range;
        EXPECT_EQ(config.stop_distance, c.distance) << "range " << c.range;
        EXPECT_EQ(config.vertical_stop_distance, c.distance) << "range " << c.range;
        EXPECT_EQ(config.search_limit, 50);
        EXPECT_FALSE(config.moves_items);
    }
    // A later change of the range ends one column nearer.
    auto* follow = static_cast<BehaviorFollowTarget*>(behavior.get());
    // The behaviour of the last pass was built at range 4 with distance 4. Setting the same range
    // while it exists goes through the change path instead, which gives 4 - 1 = 3 and keeps the
    // path type.
    setAttackRange(4);
    EXPECT_EQ(follow->getPathMover()->getPathConfig().stop_distance, 3);
    EXPECT_EQ(follow->getPathMover()->getPathConfig().path_type, HexSuperPathFinder::AT_DISTANCE);
}

TEST_F(BehaviorFollowTest, FollowsTheTargetToItsSideAndAnnouncesThePath) {
    HexCreature* target = addCreature(OTHER, at(9, 1));
    auto* follow = adopt(std::make_unique<BehaviorFollowTarget>(&world));
    setTarget(OTHER);
    EXPECT_EQ(reports, (std::vector<int>{1})) << "1 at once while the search is pending";
    serverTicks(3);
    const auto found = pathFound();
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front(), std::make_pair(OTHER, true));
    follow->start();
    ASSERT_TRUE(tickUntil([&] { return lastReport() == -1; }));
    EXPECT_EQ(walker->getPos(), at(8, 1));

    // The target walks off: the follower wants to run again.
    world.setCreature(target, at(12, 1));
    // Delivers the move to the behaviour before any tick is counted.
    drain();
    ASSERT_TRUE(tickUntil([&] { return lastReport() == 1; }, 5));
    setTarget(0);
    ASSERT_TRUE(tickUntil([&] { return lastReport() == -1; }, 5));
}

TEST_F(BehaviorFollowTest, FollowsTheMasterToTwoColumnsAndStopsWhenReleased) {
    auto* follow = adopt(std::make_unique<BehaviorFollowMaster>(&world));
    follow->start();
    serverTicks(5);
    EXPECT_EQ(follow->getScore(), -1);
    EXPECT_TRUE(pathFound().empty()) << "no master, nothing announced";
    EXPECT_TRUE(follow->getPathMover()->getPathConfig().uses_ladders);
    EXPECT_EQ(follow->getPathMover()->getPathConfig().search_limit, 1000);

    HexCreature* master = addCreature(OTHER, at(10, 1));
    HexCreatureMasterManager* masters = world.getControlCreatureManager();
    masters->restoreEnslavement(OTHER, WALKER, 0, HexCreatureMasterManager::ManaCosts{}, 0);
    drain();
    // The score was already -1 while there was no master, so the position is awaited too; -1 alone
    // would not show that the walk has happened. Two columns short of the master at 10 is column
    // 8.
    ASSERT_TRUE(tickUntil([&] { return lastReport() == -1 && walker->getPos() == at(8, 1); }));
    EXPECT_EQ(follow->getFollowed(), OTHER);
    EXPECT_EQ(distanceTo(master), 2);

    world.setCreature(master, at(13, 1)); // the master's moves are watched
    drain();
    // The same gap of two again: 13 - 2 = 11.
    ASSERT_TRUE(tickUntil([&] { return walker->getPos() == at(11, 1); }));

    masters->releaseSlave(WALKER);
    drain();
    // Release has to clear both the mover's target and the followed id, or the walker would go on
    // after its former master.
    EXPECT_FALSE(follow->getPathMover()->isTargetValid());
    EXPECT_EQ(follow->getFollowed(), 0u);
}
