/*
 * Checks how BehaviorSetCreatureTarget picks the nearest creature with a listed look and writes it
 * under a name in the world's creature target manager, apart from the combat target. A test places
 * creatures, lets make run the ticks that report them, then calls start to have the choice
 * written. The results are read from the setter's candidates, the reports, the manager's entry and
 * the recorded announcements.
 */
#include "behavior/behaviors/BehaviorSetCreatureTarget.h"

#include "HexStringLibrary.h"
#include "TargetBehaviorTestSupport.h"
#include "behavior/HexCreatureTargetManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

using namespace target_test;

class BehaviorSetCreatureTargetTest : public TargetBehaviorTest {
protected:
    void SetUp() override {
        TargetBehaviorTest::SetUp();
        name = HexStringLibrary::getInstance()->addString("prey");
        announcements = std::make_unique<EventRecorder>(std::vector<E::EventType>{E::CREATURE_TARGET_SET_EVENT});
    }
    void TearDown() override {
        // The recorder goes first, while what the base fixture set up still exists, mirroring the
        // order in SetUp.
        announcements.reset();
        TargetBehaviorTest::TearDown();
    }
    // The fixture takes ownership through adopt; the returned pointer is only for calls and must
    // not be used after behavior is reset.
    BehaviorSetCreatureTarget* make(uint64_t list) {
        BehaviorSetCreatureTarget* made = adopt(std::make_unique<BehaviorSetCreatureTarget>(&world, list, name));
        serverTicks(3); // the creatures near are reported
        return made;
    }
    uint64_t named() const { return world.getCreatureTargetManager()->getCreatureTarget(SELF, name); }
    // The targets announced for SELF since the last call.
    std::vector<uint64_t> announced() {
        std::vector<uint64_t> targets;
        for (const Recorded& entry : announcements->take()) {
            targets.push_back(entry.event->getValue<uint64_t>(E::TARGET_ID));
        }
        return targets;
    }
    // Id of "prey", set in SetUp. The behaviour writes under it and named() reads under it, so
    // both must use the same one.
    uint64_t name = 0;
    std::unique_ptr<EventRecorder> announcements;
};

TEST_F(BehaviorSetCreatureTargetTest, TheNearestListedCreatureByColumnsAndLevelsIsNamedTiesToTheLowestId) {
    addLooking(3005, HexCoord(8, 12, 1), looks().grazer); // 4 columns
    addLooking(3004, HexCoord(10, 8, 1), looks().grazer); // 2 columns
    addLooking(3003, HexCoord(9, 8, 2), looks().grazer);  // 1 column and 1 level: 2
    addLooking(3002, HexCoord(9, 7, 1), looks().human);   // nearest, but not listed
    BehaviorSetCreatureTarget* setter = make(looks().grazers);
    EXPECT_EQ(setter->getCandidates(), (std::set<uint64_t>{3003, 3004, 3005}));
    // 3003 and 3004 both lie at distance 2, so the lower id wins, although 3004 was added first.
    EXPECT_EQ(setter->getClosestTarget(), 3003u);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), 1);

    setter->start();
    drain();
    EXPECT_EQ(named(), 3003u);
    EXPECT_EQ(announced(), (std::vector<uint64_t>{3003}));
    EXPECT_EQ(setter->getKnownNamedTarget(), 3003u);
    EXPECT_EQ(reports.back(), -1);
    EXPECT_EQ(targetOf(SELF), 0u) << "the combat target is not touched";
}

TEST_F(BehaviorSetCreatureTargetTest, TheNamedTargetChangingItsLooksIsClearedAndChosenAfresh) {
    HexCreature* near = addLooking(3003, HexCoord(9, 8, 1), looks().grazer);
    addLooking(3004, HexCoord(11, 8, 1), looks().grazer);
    BehaviorSetCreatureTarget* setter = make(looks().grazers);
    setter->start();
    drain();
    ASSERT_EQ(named(), 3003u);
    // Throws away the announcement of 3003, so the next comparison holds only what the look change
    // causes.
    announced();

    // Running: the look change clears the name, whose announcement brings a
    // new choice written at once.
    setBoth(near, C::GRAPHICS_ID, looks().human);
    EXPECT_EQ(announced(), (std::vector<uint64_t>{0, 3004}));
    EXPECT_EQ(named(), 3004u);

    // A creature that takes a listed look while near becomes a candidate.
    setBoth(near, C::GRAPHICS_ID, looks().grazer);
    EXPECT_EQ(setter->getCandidates(), (std::set<uint64_t>{3003, 3004}));
    // Being nearer is not enough to take over: 3003 is 1 column away and 3004 is 3, yet the name
    // stays with 3004.
    EXPECT_EQ(named(), 3004u) << "the named target still fits";
}

TEST_F(BehaviorSetCreatureTargetTest, OwnLooksCountNotTheMastersAndAnUnknownListClearsAnyAnnouncedTarget) {
    addLooking(3003, HexCoord(9, 8, 1), looks().grazer);
    addLooking(3009, HexCoord(3, 3, 1), looks().goblin);
    // 3003 now follows a goblin, whose look is not listed, and still qualifies by its own look.
    enslave(3009, 3003);
    BehaviorSetCreatureTarget* setter = make(looks().grazers);
    EXPECT_EQ(setter->getCandidates(), (std::set<uint64_t>{3003}));

    // The first setter is destroyed before the reports are cleared, so what follows comes from the
    // second one alone.
    behavior.reset();
    reports.clear();
    BehaviorSetCreatureTarget* blind = make(0);
    EXPECT_TRUE(blind->getCandidates().empty());
    EXPECT_TRUE(reports.empty());
    // Any name's announcement counts: a non-zero target is set back to 0.
    world.getCreatureTargetManager()->setCreatureTarget(SELF, HexStringLibrary::getInstance()->addString("other"),
                                                        3003);
    drain();
    EXPECT_EQ(reports, (std::vector<int>{1}));
    blind->start();
    drain();
    EXPECT_EQ(named(), 0u);
}

} // namespace
