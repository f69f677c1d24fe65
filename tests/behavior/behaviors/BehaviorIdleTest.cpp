/*
 * Tests the idle and face-target behaviours, which act on delays of their own and need no path.
 * Idle posts a move request whenever its delay runs out and holds a constant score of 1, while
 * face-target raises its score after a delay, turns once when started and withdraws. Ticks are
 * counted exactly here, so the delays are chosen small enough to leave no random spread.
 */
#include "behavior/behaviors/BehaviorIdle.h"
#include "behavior/behaviors/BehaviorFaceTarget.h"

#include "BehaviorTestSupport.h"

#include <gtest/gtest.h>

using namespace behavior_test;

namespace {

class BehaviorIdleTest : public BehaviorTest {};

} // namespace

TEST_F(BehaviorIdleTest, StepsEveryTickWithDelayOneAndNothingAfterStop) {
    draw({"################", "#.......########", "#.......########"});
    auto* idle = adopt(std::make_unique<BehaviorIdle>(&world, 1));
    EXPECT_EQ(idle->getScore(), 1);
    idle->start();
    serverTicks(5);
    const std::vector<std::string> posted = requests();
    ASSERT_EQ(posted.size(), 5u) << "one move request per tick";
    // rfind with start position 0 is a prefix test: it gives 0 when the text begins with "move ".
    for (const std::string& text : posted) EXPECT_EQ(text.rfind("move ", 0), 0u) << text;

    idle->stop();
    EXPECT_FALSE(idle->hasPendingStep());
    serverTicks(5);
    // Reading the requests above also emptied them, so anything found here would have been posted
    // after stop.
    EXPECT_TRUE(requests().empty()) << "stop cancels the pending step";
    idle->start();
    EXPECT_TRUE(idle->hasPendingStep());
    EXPECT_TRUE(reports.empty()) << "idle never reports: its score is always 1";
}

TEST_F(BehaviorIdleTest, ABoxedInCreatureGetsNoStepButKeepsItsSchedule) {
    draw({"################", "#.##############"});
    auto* idle = adopt(std::make_unique<BehaviorIdle>(&world, 1));
    idle->start();
    serverTicks(3);
    EXPECT_TRUE(requests().empty());
    EXPECT_TRUE(idle->hasPendingStep());
}

TEST_F(BehaviorIdleTest, AMaximumDelayBelowOneIsTakenAsOne) {
    EXPECT_EQ(BehaviorIdle(&world, 0).getMaxDelay(), 1);
    EXPECT_EQ(BehaviorIdle(&world, -5).getMaxDelay(), 1);
    // Integer division explains the bound: 2 / 3 is 0, and 3 is the smallest spread whose third is
    // at least 1.
    EXPECT_EQ(BehaviorFaceTarget(&world, 2).getDelaySpread(), 3);
}

TEST_F(BehaviorIdleTest, FaceTargetOffersAfterItsDelayTurnsOnceAndWithdraws) {
    HexCreature* target = addCreature(3002, at(4, 1));
    auto* face = adopt(std::make_unique<BehaviorFaceTarget>(&world, 5)); // 5 / 3 = 1: every delay is 3 ticks
    setTarget(target->getId());
    // The delay is 3 ticks, so two pass in silence and the third brings the offer.
    serverTicks(2);
    EXPECT_TRUE(reports.empty());
    serverTick();
    EXPECT_EQ(reports, (std::vector<int>{1}));
    EXPECT_EQ(face->getScore(), 1);

    face->start();
    drain();
    EXPECT_EQ(requests(), (std::vector<std::string>{"rotate 1"})) << "the target lies in direction 1 (q + 1)";
    EXPECT_EQ(reports, (std::vector<int>{1, -1}));
    serverTicks(3);
    EXPECT_EQ(reports.back(), 1) << "the next delay was armed with the offer";
}

TEST_F(BehaviorIdleTest, FaceTargetWaitsForATargetAnnouncementAndStopsOfferingWhenCleared) {
    HexCreature* target = addCreature(3002, at(1, 4));
    setTarget(target->getId()); // before the behaviour exists
    auto* face = adopt(std::make_unique<BehaviorFaceTarget>(&world, 3));
    serverTicks(10);
    EXPECT_TRUE(reports.empty()) << "a target set before initialize gives no offer";

    // Clearing and setting again gives the behaviour an announcement made after it was
    // initialized, and that starts the delay.
    setTarget(0);
    setTarget(target->getId());
    serverTicks(3);
    EXPECT_EQ(face->getScore(), 1);
    setTarget(0);
    // The delay for a next offer and the score already offered are separate: clearing the target
    // cancels the first and leaves the second until start answers it.
    EXPECT_FALSE(face->hasPendingOffer());
    EXPECT_EQ(face->getScore(), 1) << "clearing leaves an unanswered offer standing";
    face->start();
    drain();
    EXPECT_TRUE(requests().empty()) << "no target, no turn";
    EXPECT_EQ(reports.back(), -1);
    serverTicks(10);
    EXPECT_EQ(reports.back(), -1);
}
