/*
 * Checks how a creature turns the attacks made on it into a target. The tests bind a setter to
 * SELF through adopt and post attack starts, which either raise the score in reports or pass
 * silently. Starting the setter then sends the chosen attacker out as a target request, and
 * draining the queue lets the world take it over as the creature's target. Later path results can
 * withdraw that target again.
 */
#include "behavior/behaviors/BehaviorSetTargetWhenAttacked.h"

#include "TargetBehaviorTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace target_test;

class BehaviorSetTargetWhenAttackedTest : public TargetBehaviorTest {
protected:
    BehaviorSetTargetWhenAttacked* make(int minAttacks, uint64_t list = 0) {
        return adopt(std::make_unique<BehaviorSetTargetWhenAttacked>(&world, minAttacks, list));
    }
};

TEST_F(BehaviorSetTargetWhenAttackedTest, AnAttackerIsChosenAndRequestedUnlessItIsOnTheExceptionList) {
    addLooking(3002, HexCoord(11, 8, 1), looks().grazer);
    addLooking(3003, HexCoord(5, 8, 1), looks().goblin);
    BehaviorSetTargetWhenAttacked* setter = make(1, looks().goblins);

    attackStart(3003, SELF);
    EXPECT_TRUE(setter->getAttackers().empty()) << "a goblin's attacks are let pass";
    EXPECT_TRUE(reports.empty());

    attackStart(3002, SELF);
    EXPECT_EQ(reports, (std::vector<int>{1}));
    EXPECT_EQ(setter->getChosenAttacker(), 3002u);
    setter->start();
    drain();
    EXPECT_EQ(takeRequests(), (std::vector<uint64_t>{3002}));
    EXPECT_EQ(reports.back(), -1);
    EXPECT_EQ(targetOf(SELF), 3002u);
    EXPECT_EQ(setter->getRequestedTarget(), 3002u);

    // While running, and while it fights a recent attacker, attacks only count.
    takeReports();
    attackStart(3002, SELF);
    setter->stop();
    attackStart(3002, SELF);
    EXPECT_TRUE(reports.empty());
    // One attack came before the start, one while running and one after the stop; the goblin's is
    // kept out of the record.
    EXPECT_EQ(setter->getAttackers().at(3002).size(), 3u);
}

TEST_F(BehaviorSetTargetWhenAttackedTest, AttacksCountForSixHundredTicks) {
    struct Case {
        int minAttacks;
        uint32_t gap;      // ticks between the two attack starts
        bool chosen;
    };
    // At a gap of exactly 600 the first attack still counts, so two are reached; at 601 it has
    // lapsed and one remains. With 0 or 1 the first attack is enough, whatever the gap. With -1
    // even two attacks in the same tick choose nobody.
    const Case cases[] = {{2, 600, true}, {2, 601, false}, {0, 601, true}, {1, 601, true}, {-1, 0, false}};
    uint64_t attacker = 3010;
    for (const Case& c : cases) {
        behavior.reset();
        reports.clear();
        // A fresh id per case, 3011 to 3015, keeps the creatures of earlier cases from matching
        // the attacker expected here.
        addLooking(++attacker, HexCoord(11, 8, 1), looks().grazer);
        BehaviorSetTargetWhenAttacked* setter = make(c.minAttacks);
        attackStart(attacker, SELF);
        runUntil(now() + c.gap);
        attackStart(attacker, SELF);
        EXPECT_EQ(!reports.empty(), c.chosen) << c.minAttacks << " attacks " << c.gap << " ticks apart";
        EXPECT_EQ(setter->getChosenAttacker(), c.chosen ? attacker : 0u) << c.minAttacks << " " << c.gap;
    }
}

TEST_F(BehaviorSetTargetWhenAttackedTest, NoPathGivesUpTheAttackerOnlyOnceItStoppedAttacking) {
    addLooking(3002, HexCoord(11, 8, 5), looks().grazer);
    BehaviorSetTargetWhenAttacked* setter = make(1);
    attackStart(3002, SELF);
    setter->start();
    setter->stop();
    drain();
    ASSERT_EQ(targetOf(SELF), 3002u);
    takeRequests();

    // Three results that must change nothing: a failed path to a recent attacker, a path that was
    // found, and a failure for a creature that is not the target.
    pathFound(3002, false);
    pathFound(3002, true);
    pathFound(3999, false);
    EXPECT_TRUE(takeRequests().empty()) << "it attacked within 600 ticks";
    // One tick past the 600 the attack no longer counts as recent, so the same failed path now
    // requests target 0.
    runUntil(now() + 601);
    pathFound(3002, false);
    EXPECT_EQ(takeRequests(), (std::vector<uint64_t>{0}));
    EXPECT_EQ(setter->getRequestedTarget(), 0u);
    EXPECT_EQ(targetOf(SELF), 0u);
}

} // namespace
