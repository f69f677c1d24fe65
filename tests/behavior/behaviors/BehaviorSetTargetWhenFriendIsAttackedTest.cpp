/*
 * Checks how a creature comes to the aid of others on its friend list. SetUp places two grazers as
 * friends and a goblin as the raider, then runs server ticks so that the defender knows who is
 * near before an attack is posted. An attack by a stranger on a friend makes the attacker the
 * choice; start requests it as target, and a failed path to it withdraws the request.
 */
#include "behavior/behaviors/BehaviorSetTargetWhenFriendIsAttacked.h"

#include "TargetBehaviorTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace target_test;

class BehaviorSetTargetWhenFriendIsAttackedTest : public TargetBehaviorTest {
protected:
    void SetUp() override {
        TargetBehaviorTest::SetUp();
        addLooking(FRIEND, HexCoord(11, 8, 1), looks().grazer);
        addLooking(OTHER_FRIEND, HexCoord(5, 8, 1), looks().grazer);
        addLooking(RAIDER, HexCoord(8, 12, 1), looks().goblin);
        defender = adopt(std::make_unique<BehaviorSetTargetWhenFriendIsAttacked>(&world, looks().grazers));
        serverTicks(3); // the creatures near are reported
    }
    static constexpr uint64_t FRIEND = 3002;
    static constexpr uint64_t OTHER_FRIEND = 3003;
    static constexpr uint64_t RAIDER = 3004;
    BehaviorSetTargetWhenFriendIsAttacked* defender = nullptr;
};

TEST_F(BehaviorSetTargetWhenFriendIsAttackedTest, AnAttackOnAFriendByAStrangerIsAnsweredWhenWithoutATarget) {
    // All three creatures near are watched, the goblin included, but the debug text lists just the
    // two that match the friend list.
    EXPECT_EQ(defender->getWatchedCount(), 3u);
    EXPECT_EQ(defender->getDebugDetail(), "friends:\n3002\n3003\n");

    attackStart(OTHER_FRIEND, FRIEND); // friends fighting each other are left alone
    attackStart(FRIEND, RAIDER);       // so is an attack on a stranger
    attackStart(RAIDER, SELF);         // and on the creature itself
    EXPECT_TRUE(reports.empty());

    attackStart(RAIDER, FRIEND);
    // The second attack names the same raider, so neither the choice nor the score changes and no
    // second report follows.
    attackStart(RAIDER, OTHER_FRIEND);
    EXPECT_EQ(reports, (std::vector<int>{1})) << "reported once";
    EXPECT_EQ(defender->getChosenAttacker(), RAIDER);
    defender->start();
    drain();
    EXPECT_EQ(takeRequests(), (std::vector<uint64_t>{RAIDER}));
    EXPECT_EQ(targetOf(SELF), RAIDER);

    // With a target, a friend's fight lowers the score once and only
    // replaces the choice.
    defender->stop();
    takeReports();
    // 3005 was not placed in the world by this test; the choice is taken from the attack event's
    // id. The start above had already brought the score to -1, so there is no change to report.
    attackStart(3005, FRIEND);
    EXPECT_TRUE(reports.empty()) << "the score already was -1";
    EXPECT_EQ(defender->getChosenAttacker(), 3005u);
}

TEST_F(BehaviorSetTargetWhenFriendIsAttackedTest, WhileRunningWithoutATargetTheAttackerIsRequestedAtOnce) {
    defender->start();
    drain();
    // Nobody has been chosen yet, so starting requests target 0. The attack below then finds the
    // behaviour running and without a target.
    EXPECT_EQ(takeRequests(), (std::vector<uint64_t>{0}));
    takeReports();
    attackStart(RAIDER, FRIEND);
    EXPECT_EQ(takeRequests(), (std::vector<uint64_t>{RAIDER}));
    EXPECT_EQ(takeReports(), (std::vector<int>{-1}));
}

TEST_F(BehaviorSetTargetWhenFriendIsAttackedTest, NoPathToTheRequestedAttackerDropsIt) {
    attackStart(RAIDER, FRIEND);
    defender->start();
    defender->stop();
    drain();
    takeRequests();
    // Neither call may drop the raider: the first says a path exists, and the second is about a
    // creature that was not requested.
    pathFound(RAIDER, true);
    pathFound(FRIEND, false);
    EXPECT_TRUE(takeRequests().empty());
    pathFound(RAIDER, false);
    EXPECT_EQ(takeRequests(), (std::vector<uint64_t>{0}));
    EXPECT_EQ(defender->getRequestedTarget(), 0u);
    // The requested target is 0 by now, so a repeated failure for the raider matches nothing.
    pathFound(RAIDER, false);
    EXPECT_TRUE(takeRequests().empty()) << "given up once";
}

TEST_F(BehaviorSetTargetWhenFriendIsAttackedTest, WithAnUnknownListNobodyIsAFriend) {
    // Built without adopt, so the defender from SetUp stays alive beside it. The attack below
    // makes that one report as usual into reports, while heard receives the scores of lonely
    // alone.
    auto lonely = std::make_unique<BehaviorSetTargetWhenFriendIsAttacked>(&world, 0);
    std::vector<int> heard;
    lonely->initialize(SELF, [&heard](unsigned long long, int score) { heard.push_back(score); });
    serverTicks(3);
    attackStart(RAIDER, FRIEND);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(lonely->getDebugDetail(), "friends:\n");
}

} // namespace
