/*
 * Tests the behaviour that keeps a creature at a fixed distance from its target, walking nearer or
 * further as needed. Setting a target starts a search for a cell at that distance, each finished
 * search is announced with its success, and the score is 1 while there is a way to go and -1 once
 * there or without one. In the corridor a distance of 3 leaves two candidate columns, one on each
 * side of the target.
 */
#include "behavior/behaviors/BehaviorKeepDistanceFromTarget.h"

#include "BehaviorTestSupport.h"
#include "behavior/HexCreaturePathMover.h"

#include <gtest/gtest.h>

using namespace behavior_test;

namespace {

constexpr uint64_t TARGET = 3002;

class BehaviorKeepDistanceTest : public BehaviorTest {
protected:
    void SetUp() override {
        BehaviorTest::SetUp();
        draw({"################", "#..............#", "################"});
    }
};

} // namespace

TEST_F(BehaviorKeepDistanceTest, WalksToTheRingAtTheDistanceAnnouncingEachSearch) {
    HexCreature* target = addCreature(TARGET, at(8, 1));
    world.setCreature(walker, at(3, 1)); // five columns away
    drain();
    auto* keep = adopt(std::make_unique<BehaviorKeepDistanceFromTarget>(&world, 3));
    const HexSuperPathFinder::PathFindConfig& config = keep->getPathMover()->getPathConfig();
    EXPECT_EQ(config.path_type, HexSuperPathFinder::AT_DISTANCE);
    EXPECT_EQ(config.search_limit, 30);
    EXPECT_EQ(config.stop_distance, 3);
    EXPECT_EQ(config.vertical_stop_distance, 3);
    EXPECT_FALSE(config.keep_partial_result);

    setTarget(TARGET);
    ASSERT_TRUE(tickUntil([&] { return lastReport() == 1; }, 10));
    const auto found = pathFound();
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front(), std::make_pair(TARGET, true));
    keep->start();
    ASSERT_TRUE(tickUntil([&] { return lastReport() == -1; }));
    EXPECT_EQ(distanceTo(target), 3);
    // The ring around column 8 crosses the corridor at 5 and 11; the walker comes from column 3
    // and stops at the nearer one.
    EXPECT_EQ(walker->getPos(), at(5, 1));
}

TEST_F(BehaviorKeepDistanceTest, TooNearWalksAwayToTheRing) {
    HexCreature* target = addCreature(TARGET, at(5, 1));
    world.setCreature(walker, at(4, 1));
    drain();
    auto* keep = adopt(std::make_unique<BehaviorKeepDistanceFromTarget>(&world, 3));
    setTarget(TARGET);
    keep->start();
    // The distance is part of the condition because a -1 reported before the walk would otherwise
    // end the wait too early. From column 4 the walker backs off to 5 - 3 = 2.
    ASSERT_TRUE(tickUntil([&] { return lastReport() == -1 && !reports.empty() && distanceTo(target) == 3; }));
    EXPECT_EQ(walker->getPos(), at(2, 1));
}

TEST_F(BehaviorKeepDistanceTest, NoReachableRingScoresMinusOneAndAnnouncesEachFailure) {
    // The walker is shut in at column 1. Of the two ring columns, 5 - 3 = 2 is the wall itself and
    // 5 + 3 = 8 lies beyond it.
    draw({"################", "#.#............#", "################"});
    addCreature(TARGET, at(5, 1));
    auto* keep = adopt(std::make_unique<BehaviorKeepDistanceFromTarget>(&world, 3));
    setTarget(TARGET);
    serverTicks(5);
    EXPECT_EQ(keep->getScore(), -1);
    const auto found = pathFound();
    ASSERT_EQ(found.size(), 1u) << "one announcement per finished search";
    EXPECT_EQ(found.front(), std::make_pair(TARGET, false));

    setTarget(0);
    EXPECT_FALSE(keep->getPathMover()->isTargetValid());
}
