/*
 * Drives a BehaviorMoveOnTarget through moves and server ticks, checking when it reports 1 or -1
 * and which sidestep it requests. Apart from the table of ranges, the tests set the attack range,
 * place a target, adopt the behaviour and then set that target. World edits are drained before
 * results are read, so the outcome depends on handled events. The reports pile up within a test,
 * which is why whole histories are compared.
 */
#include "behavior/behaviors/BehaviorMoveOnTarget.h"

#include "BehaviorTestSupport.h"
#include "random/HexRandom.h"

#include <gtest/gtest.h>

using namespace behavior_test;

namespace {

class BehaviorMoveOnTargetTest : public BehaviorTest {
protected:
    void SetUp() override {
        BehaviorTest::SetUp();
        draw({"################", "#.........######", "#.........######", "#.........######", "#.........######"});
    }
};

} // namespace

TEST_F(BehaviorMoveOnTargetTest, OrbitDistanceIsOneLessThanTheAttackRangeAndAtLeastOne) {
    // Pairs of attack range and expected orbit, the larger of 1 and range - 1: 5 gives 4, while 0
    // would give -1 and is raised to 1.
    const std::vector<std::pair<int, int>> cases = {{0, 1}, {1, 1}, {2, 1}, {3, 2}, {5, 4}};
    for (const auto& [range, orbit] : cases) {
        setAttackRange(range);
        // Built anew for each range, after the range is set. The callback is empty because only
        // the distance is checked.
        BehaviorMoveOnTarget behaviorOfRange(&world, 5);
        behaviorOfRange.initialize(WALKER, [](unsigned long long, int) {});
        EXPECT_EQ(behaviorOfRange.getOrbitDistance(), orbit) << "attack range " << range;
    }
}

TEST_F(BehaviorMoveOnTargetTest, WantsToRunOnTheOrbitAndDropsOnlyAtTheSecondFailedTest) {
    setAttackRange(3); // orbit 2
    HexCreature* target = addCreature(3002, at(3, 1));
    adopt(std::make_unique<BehaviorMoveOnTarget>(&world, 5));
    setTarget(target->getId());
    EXPECT_EQ(reports, (std::vector<int>{1})) << "two columns from the target";

    world.setCreature(target, at(5, 1)); // three columns: the first failed test arms the re-check
    drain();
    // One tick is too early for the re-check, so the history must still end in 1; the next tick
    // brings the -1.
    serverTicks(1);
    EXPECT_EQ(reports, (std::vector<int>{1}));
    serverTick();
    EXPECT_EQ(reports, (std::vector<int>{1, -1})) << "the re-check two ticks later drops it";

    world.setCreature(target, at(3, 1));
    drain();
    EXPECT_EQ(reports, (std::vector<int>{1, -1, 1}));
    world.setCreature(target, at(4, 1));
    drain();
    world.setCreature(target, at(3, 1)); // back before the re-check
    drain();
    EXPECT_EQ(reports, (std::vector<int>{1, -1, 1})) << "one failed test does not drop it";
    world.setCreature(target, at(4, 1));
    drain();
    EXPECT_EQ(reports, (std::vector<int>{1, -1, 1, -1}))
        << "a pass while already at 1 leaves the drop armed: the next failure drops at once";
}

TEST_F(BehaviorMoveOnTargetTest, AHeightDifferenceBeyondTheOrbitIsNotInPosition) {
    setAttackRange(2); // orbit 1
    // Three levels against the walker's one differ by 2, more than the orbit of 1. At level 2 the
    // difference is 1 and the position counts.
    HexCreature* target = addCreature(3002, at(2, 1, 3));
    adopt(std::make_unique<BehaviorMoveOnTarget>(&world, 5));
    setTarget(target->getId());
    EXPECT_TRUE(reports.empty()) << "next to it in columns, but two levels apart";
    world.setCreature(target, at(2, 1, 2));
    drain();
    EXPECT_EQ(reports, (std::vector<int>{1}));
}

TEST_F(BehaviorMoveOnTargetTest, SidestepsBesideTheTargetsDirectionNeverTowardsIt) {
    setAttackRange(2);
    HexCreature* target = addCreature(3002, at(4, 2)); // direction 1 from (3, 2)
    world.setCreature(walker, at(3, 2));
    drain();
    auto* orbit = adopt(std::make_unique<BehaviorMoveOnTarget>(&world, 1));
    setTarget(target->getId());
    // The draw r picks which of the two neighbours of direction 1 comes first.
    HexRandom::seed(7);
    const int r = HexRandom::getUniformInt(0, 1);
    // Seeding again rewinds the generator, so makeOnTargetMove gets the same draw as r instead of
    // the next one in the sequence.
    HexRandom::seed(7);
    orbit->makeOnTargetMove();
    drain();
    EXPECT_EQ(requests(), (std::vector<std::string>{r == 0 ? "move 0" : "move 2"}));
}

TEST_F(BehaviorMoveOnTargetTest, AForbiddenSideGivesTheOtherAndTwoGiveNothing) {
    setAttackRange(2);
    HexCreature* target = addCreature(3002, at(4, 2));
    world.setCreature(walker, at(3, 2));
    drain();
    auto* orbit = adopt(std::make_unique<BehaviorMoveOnTarget>(&world, 1));
    setTarget(target->getId());
    const uint64_t stone = flat_world::tileId("stone");
    setColumn(4, 1, stone, stone, stone); // direction 0 from (3, 2)
    setColumn(3, 3, stone, stone, stone); // direction 2
    drain();
    orbit->makeOnTargetMove();
    drain();
    EXPECT_TRUE(requests().empty()) << "both sides walled: nothing posted";
    const uint64_t air = flat_world::tileId("air");
    // Only direction 2 is reopened, so one side remains possible and no seed is needed.
    setColumn(3, 3, air, air, air);
    drain();
    orbit->makeOnTargetMove();
    drain();
    EXPECT_EQ(requests(), (std::vector<std::string>{"move 2"})) << "whichever side the draw put first";
}

TEST_F(BehaviorMoveOnTargetTest, RunningItSidestepsAfterEachPauseAndStopEndsThem) {
    setAttackRange(2);
    HexCreature* target = addCreature(3002, at(5, 2));
    world.setCreature(walker, at(4, 2));
    drain();
    auto* orbit = adopt(std::make_unique<BehaviorMoveOnTarget>(&world, 1));
    setTarget(target->getId());
    orbit->start();
    serverTick();
    // Reading the requests also empties them, so the check after stop sees only later ones. The
    // side is drawn at random, hence only the count is compared.
    EXPECT_EQ(requests().size(), 1u);
    orbit->stop();
    serverTicks(5);
    EXPECT_TRUE(requests().empty());
}
