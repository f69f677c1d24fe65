/*
 * Checks a behaviour that copies the combat target of a creature's master to the creature itself.
 * The tests set targets through the world, bind SELF to a master and read the target requests that
 * follow. All of this travels as events, so each change is drained before the next, and every step
 * builds on the state left by the one before.
 */
#include "behavior/behaviors/BehaviorAttackMasterTarget.h"

#include "TargetBehaviorTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace target_test;

class BehaviorAttackMasterTargetTest : public TargetBehaviorTest {
protected:
    static constexpr uint64_t MASTER = 3002;
    static constexpr uint64_t SECOND_MASTER = 3003;
    static constexpr uint64_t FOE = 3004;
    static constexpr uint64_t OTHER_FOE = 3005;

    void SetUp() override {
        TargetBehaviorTest::SetUp();
        addLooking(MASTER, HexCoord(11, 8, 1), looks().human);
        addLooking(SECOND_MASTER, HexCoord(5, 8, 1), looks().human);
        addLooking(FOE, HexCoord(8, 12, 1), looks().goblin);
        addLooking(OTHER_FOE, HexCoord(8, 3, 1), looks().goblin);
    }
    void targets(uint64_t creatureId, uint64_t target) {
        world.setCreatureTarget(creatureId, target);
        drain();
    }
};

TEST_F(BehaviorAttackMasterTargetTest, TheFollowerTakesOverEachTargetOfItsMaster) {
    // The master has its target before the follower is made, so the first request cannot come from
    // a later change of target.
    targets(MASTER, FOE);
    enslave(MASTER, SELF);
    auto* follower = adopt(std::make_unique<BehaviorAttackMasterTarget>(&world));
    drain();
    EXPECT_EQ(takeRequests(), (std::vector<uint64_t>{FOE})) << "a master's target when the brain is made";
    EXPECT_TRUE(follower->isFollowingMaster());

    // Three changes give two requests: the one naming SELF is skipped, and the 0 after it is
    // passed on.
    targets(MASTER, OTHER_FOE);
    targets(MASTER, SELF); // never itself
    targets(MASTER, 0);
    EXPECT_EQ(takeRequests(), (std::vector<uint64_t>{OTHER_FOE, 0}));
    EXPECT_EQ(targetOf(SELF), 0u);

    // A new master: its target at once, and only its changes afterwards.
    targets(SECOND_MASTER, FOE);
    enslave(SECOND_MASTER, SELF);
    EXPECT_EQ(takeRequests(), (std::vector<uint64_t>{FOE}));
    targets(MASTER, OTHER_FOE);
    EXPECT_TRUE(takeRequests().empty());

    // Released: the target stays and nothing follows.
    world.getControlCreatureManager()->releaseSlave(SELF);
    drain();
    targets(SECOND_MASTER, OTHER_FOE);
    EXPECT_TRUE(takeRequests().empty());
    EXPECT_FALSE(follower->isFollowingMaster());
    EXPECT_EQ(targetOf(SELF), FOE);
    // The behaviour acts without being started and without scoring: it posted all its requests
    // while its score stayed 0.
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(follower->getScore(), 0);
}

TEST_F(BehaviorAttackMasterTargetTest, AMasterWithoutATargetCallsTheFollowerOff) {
    // SELF has a target of its own, which stays until a master without one brings it to 0.
    targets(SELF, FOE);
    adopt(std::make_unique<BehaviorAttackMasterTarget>(&world));
    EXPECT_TRUE(takeRequests().empty()) << "no master, nothing to match";
    enslave(MASTER, SELF);
    EXPECT_EQ(takeRequests(), (std::vector<uint64_t>{0}));
    EXPECT_EQ(targetOf(SELF), 0u);
}

} // namespace
