/*
 * Checks how a creature blocked in its step picks the blocker as its target. The fixture binds one
 * setter with the grazer list to SELF, and blocked posts the event that makes it search the
 * neighbouring column in the given direction. A find made while idle raises the score and waits
 * for start, whereas one made while running is requested straight away.
 */
#include "behavior/behaviors/BehaviorSetTargetWhenBlocked.h"

#include "TargetBehaviorTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace target_test;

constexpr auto EAST = HexCoord2d::DIRECTION_1; // (1, 0): from (8, 8) to (9, 8)

class BehaviorSetTargetWhenBlockedTest : public TargetBehaviorTest {
protected:
    void SetUp() override {
        TargetBehaviorTest::SetUp();
        setter = adopt(std::make_unique<BehaviorSetTargetWhenBlocked>(&world, looks().grazers));
    }
    static void blocked(HexCoord2d::HexDirection direction) {
        EventHandler::addEvent(E::makeCreatureMoveBlockedEvent(SELF, direction));
        drain();
    }
    BehaviorSetTargetWhenBlocked* setter = nullptr;
};

TEST_F(BehaviorSetTargetWhenBlockedTest, TheLowestListedBlockerThatIsNeitherTheTargetNorAFollowerIsChosen) {
    // The ids are added out of order, so choosing 3003 shows that the lowest id wins and not the
    // first arrival. The human 3002 is lower still but fails the list.
    addLooking(3005, HexCoord(9, 8, 1), looks().grazer);
    addLooking(3003, HexCoord(9, 8, 1), looks().grazer);
    addLooking(3002, HexCoord(9, 8, 1), looks().human);  // not on the list
    addLooking(3004, HexCoord(9, 8, 1), looks().grazer);
    EXPECT_EQ(setter->findBlocker(EAST), 3003u);

    world.setCreatureTarget(SELF, 3003);
    drain();
    EXPECT_EQ(setter->findBlocker(EAST), 3004u) << "the current target is passed over";
    enslave(SELF, 3004);
    EXPECT_EQ(setter->findBlocker(EAST), 3005u) << "so is a follower";

    // Calling findBlocker directly reported nothing, so the single 1 below comes from this event.
    blocked(EAST);
    EXPECT_EQ(reports, (std::vector<int>{1}));
    EXPECT_EQ(setter->getChosenTarget(), 3005u);
    EXPECT_TRUE(takeRequests().empty());
    setter->start();
    drain();
    EXPECT_EQ(takeRequests(), (std::vector<uint64_t>{3005}));
    EXPECT_EQ(reports.back(), -1);
    EXPECT_EQ(targetOf(SELF), 3005u);
}

TEST_F(BehaviorSetTargetWhenBlockedTest, NoBlockerLeavesTheScoreAlone) {
    blocked(EAST); // nobody there
    moveTo(self, HexCoord(15, 8, 1));
    blocked(EAST); // off the edge of the world: no step at all
    // From (8, 8) a step in DIRECTION_2 leads to (8, 9), where the human stands, so the search
    // does meet a creature and rejects it by the list alone.
    addLooking(3002, HexCoord(8, 9, 1), looks().human);
    moveTo(self, HexCoord(8, 8, 1));
    blocked(HexCoord2d::DIRECTION_2); // an unlisted blocker
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(setter->getScore(), -1);
    EXPECT_EQ(setter->getChosenTarget(), 0u);
}

TEST_F(BehaviorSetTargetWhenBlockedTest, ABlockerFoundWhileRunningIsRequestedAtOnce) {
    setter->start();
    drain();
    EXPECT_EQ(takeRequests(), (std::vector<uint64_t>{0})) << "started without a blocker, it asks for none";
    addLooking(3002, HexCoord(9, 8, 1), looks().grazer);
    takeReports();
    blocked(EAST);
    EXPECT_EQ(takeRequests(), (std::vector<uint64_t>{3002}));
    // The score stays at -1 here, because the request has already gone out and no further start is
    // wanted.
    EXPECT_EQ(takeReports(), (std::vector<int>{-1}));
}

} // namespace
