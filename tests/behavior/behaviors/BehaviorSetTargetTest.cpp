#include "behavior/behaviors/BehaviorSetTarget.h"

#include "TargetBehaviorTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

using namespace target_test;

class BehaviorSetTargetTest : public TargetBehaviorTest {
protected:
    BehaviorSetTarget* make(uint64_t list, int maxDistance = 15) {
        return adopt(std::make_unique<BehaviorSetTarget>(&world, list, maxDistance));
    }
    // Until the proximity detector has reported the creatures already near.
    void hearNeighbours() { serverTicks(3); }
};

TEST_F(BehaviorSetTargetTest, ALevelListedCreatureNearIsChosenAndRequestedWhenStarted) {
    addLooking(3002, HexCoord(11, 8, 1), looks().grazer);
    addLooking(3003, HexCoord(5, 8, 3), looks().grazer);     // two levels up still counts as level
    addLooking(3004, HexCoord(8, 11, 1), looks().human);     // not on the list
    addLooking(3005, HexCoord(8, 5, 1), looks().grazer);
    enslave(SELF, 3005);                                    // its own follower is never a target
    BehaviorSetTarget* setter = make(looks().grazers);
    hearNeighbours();

    EXPECT_EQ(setter->getReachableTargets(), (std::set<uint64_t>{3002, 3003}));
    EXPECT_TRUE(setter->getUnreachableTargets().empty());
    EXPECT_TRUE(setter->isWatchingLooks(3004));
    EXPECT_FALSE(setter->isWatchingMoves(3004));
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), 1);
    const uint64_t chosen = setter->getChosenTarget();
    EXPECT_TRUE(chosen == 3002 || chosen == 3003);
    EXPECT_TRUE(takeRequests().empty()) << "nothing is asked for before the brain starts it";

    takeReports();
    setter->start();
    drain();
    EXPECT_EQ(takeRequests(), (std::vector<uint64_t>{chosen}));
    EXPECT_EQ(takeReports(), (std::vector<int>{-1}));
    EXPECT_EQ(targetOf(SELF), chosen);
    EXPECT_EQ(setter->getScore(), -1);
}

TEST_F(BehaviorSetTargetTest, OnlyCreaturesOutOfReachAreRetriedOneAtRandomAfterTwoHundredToAThousandTicks) {
    addLooking(3002, HexCoord(11, 8, 4), looks().grazer); // three levels up
    BehaviorSetTarget* setter = make(looks().grazers);
    hearNeighbours();
    const uint32_t scheduledBy = now();
    EXPECT_EQ(setter->getUnreachableTargets(), (std::set<uint64_t>{3002}));
    EXPECT_TRUE(setter->isRetryScheduled());
    EXPECT_TRUE(reports.empty()) << "no choice while only unreachable creatures are near";

    // A second unreachable creature schedules nothing more.
    const std::size_t tickSubscriptions = EventHandler::getInstance()->getSubscriptionCount(E::TICK_EVENT);
    addLooking(3003, HexCoord(5, 8, 5), looks().grazer);
    serverTicks(2);
    EXPECT_EQ(setter->getUnreachableTargets(), (std::set<uint64_t>{3002, 3003}));
    EXPECT_EQ(EventHandler::getInstance()->getSubscriptionCount(E::TICK_EVENT), tickSubscriptions);

    while (reports.empty() && now() < scheduledBy + 1100) {
        serverTick();
    }
    ASSERT_EQ(reports, (std::vector<int>{1}));
    // Scheduled within the three ticks before scheduledBy.
    EXPECT_GE(now() - scheduledBy, 200u - 3u);
    EXPECT_LE(now() - scheduledBy, 1000u);
    const uint64_t chosen = setter->getChosenTarget();
    EXPECT_TRUE(chosen == 3002 || chosen == 3003);
    EXPECT_EQ(setter->getReachableTargets(), (std::set<uint64_t>{chosen}));
    EXPECT_FALSE(setter->isRetryScheduled());
}

TEST_F(BehaviorSetTargetTest, NoPathSetsTheTargetAsideForAnotherOrClearsItUnlessItAttacked) {
    addLooking(3002, HexCoord(11, 8, 1), looks().grazer);
    BehaviorSetTarget* setter = make(looks().grazers);
    hearNeighbours();
    setter->start();
    drain();
    ASSERT_EQ(targetOf(SELF), 3002u);
    takeRequests();

    pathFound(3002, true); // a found path changes nothing
    pathFound(3999, false); // nor one for a creature it does not track
    EXPECT_EQ(setter->getReachableTargets(), (std::set<uint64_t>{3002}));
    EXPECT_TRUE(takeRequests().empty());

    // Another listed creature near: the one without a path gives way to it.
    addLooking(3003, HexCoord(5, 8, 1), looks().grazer);
    serverTicks(2);
    pathFound(3002, false);
    EXPECT_EQ(setter->getUnreachableTargets(), (std::set<uint64_t>{3002}));
    EXPECT_EQ(takeRequests(), (std::vector<uint64_t>{3003})) << "requested at once while it runs";
    EXPECT_EQ(targetOf(SELF), 3003u);

    // No path to that one either: nothing reachable is left, the target is
    // cleared and a retry scheduled - unless it attacked within 1000 ticks.
    attackStart(3003, SELF);
    pathFound(3003, false);
    EXPECT_TRUE(takeRequests().empty()) << "a recent attacker is kept";
    EXPECT_TRUE(setter->isRetryScheduled());
}

TEST_F(BehaviorSetTargetTest, NoPathToTheOnlyTargetClearsItAndSchedulesARetry) {
    addLooking(3002, HexCoord(11, 8, 1), looks().grazer);
    BehaviorSetTarget* setter = make(looks().grazers);
    hearNeighbours();
    setter->start();
    drain();
    ASSERT_EQ(targetOf(SELF), 3002u);
    takeRequests();
    pathFound(3002, false);
    EXPECT_EQ(takeRequests(), (std::vector<uint64_t>{0}));
    EXPECT_EQ(targetOf(SELF), 0u);
    EXPECT_EQ(setter->getUnreachableTargets(), (std::set<uint64_t>{3002}));
    EXPECT_TRUE(setter->isRetryScheduled());
}

TEST_F(BehaviorSetTargetTest, KeepsATargetSetElsewhereAndChoosesAgainWhenTheTargetIsCleared) {
    addLooking(3004, HexCoord(8, 11, 1), looks().human);
    world.setCreatureTarget(SELF, 3004);
    drain();
    BehaviorSetTarget* setter = make(looks().grazers);
    addLooking(3002, HexCoord(11, 8, 1), looks().grazer);
    hearNeighbours();
    EXPECT_EQ(setter->getReachableTargets(), (std::set<uint64_t>{3002}));
    EXPECT_TRUE(reports.empty()) << "the unlisted target set elsewhere stays";

    world.setCreatureTarget(SELF, 0);
    drain();
    EXPECT_EQ(reports, (std::vector<int>{1}));
    EXPECT_EQ(setter->getChosenTarget(), 3002u);

    // A target set to another creature changes nothing.
    takeReports();
    world.setCreatureTarget(SELF, 3004);
    drain();
    EXPECT_TRUE(reports.empty());
}

TEST_F(BehaviorSetTargetTest, AnAttackerIsReachableAtAnyHeightUntilItsAttackIsAThousandTicksOld) {
    HexCreature* high = addLooking(3002, HexCoord(11, 8, 5), looks().grazer);
    BehaviorSetTarget* setter = make(looks().grazers);
    hearNeighbours();
    ASSERT_EQ(setter->getUnreachableTargets(), (std::set<uint64_t>{3002}));

    attackStart(3002, SELF);
    EXPECT_EQ(setter->getReachableTargets(), (std::set<uint64_t>{3002}));
    EXPECT_EQ(reports, (std::vector<int>{1}));
    EXPECT_EQ(setter->getChosenTarget(), 3002u);

    moveTo(high, HexCoord(11, 9, 6));
    EXPECT_EQ(setter->getReachableTargets(), (std::set<uint64_t>{3002})) << "moves of a recent attacker";
    runUntil(now() + 1001);
    moveTo(high, HexCoord(11, 8, 5));
    EXPECT_EQ(setter->getUnreachableTargets(), (std::set<uint64_t>{3002})) << "the attack is forgotten";
}

// Each attacker is forgotten a thousand ticks after its own last attack: the
// older first, and one that attacks again is kept a thousand ticks more.
TEST_F(BehaviorSetTargetTest, EachAttackIsForgottenAThousandTicksAfterItsAttackersLast) {
    HexCreature* first = addLooking(3002, HexCoord(11, 8, 5), looks().grazer);
    HexCreature* second = addLooking(3003, HexCoord(5, 8, 5), looks().grazer);
    BehaviorSetTarget* setter = make(looks().grazers);
    hearNeighbours();
    ASSERT_EQ(setter->getUnreachableTargets(), (std::set<uint64_t>{3002, 3003}));
    const uint32_t start = now();
    attackStart(3002, SELF);
    runUntil(start + 600);
    attackStart(3003, SELF);
    ASSERT_EQ(setter->getReachableTargets(), (std::set<uint64_t>{3002, 3003}));

    runUntil(start + 1001);
    moveTo(first, HexCoord(11, 9, 6));
    moveTo(second, HexCoord(5, 9, 6));
    EXPECT_EQ(setter->getUnreachableTargets(), (std::set<uint64_t>{3002})) << "the first attack is forgotten";
    EXPECT_EQ(setter->getReachableTargets(), (std::set<uint64_t>{3003})) << "the second is 401 ticks old";

    attackStart(3002, SELF);
    runUntil(start + 1602);
    moveTo(first, HexCoord(11, 8, 5));
    moveTo(second, HexCoord(5, 8, 5));
    EXPECT_EQ(setter->getReachableTargets(), (std::set<uint64_t>{3002})) << "attacked again 601 ticks ago";
    EXPECT_EQ(setter->getUnreachableTargets(), (std::set<uint64_t>{3003})) << "the second attack is forgotten";
}

TEST_F(BehaviorSetTargetTest, AFollowerOfTheCreatureLeavesTheTargetsAndACurrentOneIsReplaced) {
    addLooking(3002, HexCoord(11, 8, 1), looks().grazer);
    addLooking(3003, HexCoord(5, 8, 1), looks().grazer);
    BehaviorSetTarget* setter = make(looks().grazers);
    hearNeighbours();
    setter->start();
    drain();
    const uint64_t first = targetOf(SELF);
    const uint64_t second = first == 3002 ? 3003 : 3002;
    ASSERT_NE(first, 0u);
    takeRequests();

    enslave(SELF, first);
    EXPECT_EQ(setter->getReachableTargets(), (std::set<uint64_t>{second}));
    EXPECT_EQ(takeRequests(), (std::vector<uint64_t>{0, second}));
    EXPECT_EQ(targetOf(SELF), second);
}

TEST_F(BehaviorSetTargetTest, AnEffectiveLookChangeDecidesListMembershipAfresh) {
    HexCreature* other = addLooking(3004, HexCoord(8, 11, 1), looks().human);
    BehaviorSetTarget* setter = make(looks().grazers);
    hearNeighbours();
    EXPECT_TRUE(setter->getReachableTargets().empty());

    // The look changes unannounced; an announcement of the base value alone
    // is not looked into, one of the effective value is.
    for (C::PropertyType type : {C::BASE_PROPERTIES, C::EFFECTIVE_PROPERTIES}) {
        C::Properties values = other->getAllProperties(type);
        values[C::GRAPHICS_ID] = looks().grazer;
        other->setAllProperties(values, type);
    }
    EventHandler::addEvent(E::makeCreatureUpdatePropertyEvent(3004, C::GRAPHICS_ID, C::BASE_PROPERTIES));
    drain();
    EXPECT_TRUE(setter->getReachableTargets().empty()) << "the base value alone changes nothing";
    EventHandler::addEvent(E::makeCreatureUpdatePropertyEvent(3004, C::GRAPHICS_ID, C::EFFECTIVE_PROPERTIES));
    drain();
    EXPECT_EQ(setter->getReachableTargets(), (std::set<uint64_t>{3004}));
    EXPECT_EQ(setter->getChosenTarget(), 3004u);
}

// The next choice leaves out a target whose end came about since the last
// one, however it came: before any event of it is handled, and also when the
// sets were already walked with nothing changed in between.
TEST_F(BehaviorSetTargetTest, ATargetThatDiedOrWentIsLeftOutOfTheNextChoiceAtOnce) {
    struct Case {
        const char* name;
        void (*end)(HexWorld& world, HexCreature* victim);
    };
    const Case cases[] = {
        {"killed", [](HexWorld&, HexCreature* victim) { victim->kill(); }},
        {"effective ALIVE set to 0",
         [](HexWorld&, HexCreature* victim) { victim->setProperty(C::ALIVE, 0, C::EFFECTIVE_PROPERTIES); }},
        {"effective array replaced by a peer's",
         [](HexWorld& world, HexCreature* victim) {
             C::Properties values = victim->getAllProperties(C::EFFECTIVE_PROPERTIES);
             values[C::ALIVE] = 0;
             world.updateCreature(victim->getId(), values);
         }},
        {"erased from the world", [](HexWorld& world, HexCreature* victim) { world.eraseCreature(nullptr, victim->getId()); }},
    };
    uint64_t nextId = 3010;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t victim = nextId++;
        const uint64_t survivor = nextId++;
        HexCreature* doomed = addLooking(victim, HexCoord(11, 8, 1), looks().grazer);
        addLooking(survivor, HexCoord(5, 8, 1), looks().grazer);
        BehaviorSetTarget* setter = make(looks().grazers);
        hearNeighbours();
        ASSERT_EQ(setter->getReachableTargets(), (std::set<uint64_t>{victim, survivor}));
        // A choice with nothing changed keeps both.
        std::unique_ptr<E> cleared = E::makeTargetSetEvent(SELF, 0);
        setter->processTargetSetEvent(cleared.get());
        ASSERT_EQ(setter->getReachableTargets(), (std::set<uint64_t>{victim, survivor}));

        c.end(world, doomed);
        for (int round = 0; round < 2; ++round) {
            setter->processTargetSetEvent(cleared.get());
            EXPECT_EQ(setter->getReachableTargets(), (std::set<uint64_t>{survivor}));
            EXPECT_EQ(setter->getChosenTarget(), survivor);
            EXPECT_FALSE(setter->isWatchingMoves(victim));
        }
        // The next case starts clean.
        behavior.reset();
        serverTicks(2);
        if (world.getCreature(victim) != C::getInvalidCreature()) world.eraseCreature(nullptr, victim);
        world.eraseCreature(nullptr, survivor);
        settle();
    }
}

// Between two choices the targets whose life may have changed are looked up
// again as a walk through the reachable then the unreachable ones would: two
// targets gone from the world are reported invalid once each, the reachable
// one first though its id is higher; a target killed before more changes than
// the record of changes holds is still left out.
TEST_F(BehaviorSetTargetTest, TargetsGoneOrDeadSinceTheLastChoiceAreFoundInTheOrderOfAWalkThroughBothSets) {
    HexCreature* high = addLooking(3041, HexCoord(5, 8, 1), looks().grazer);
    HexCreature* low = addLooking(3040, HexCoord(11, 8, 4), looks().grazer); // three levels up
    HexCreature* survivor = addLooking(3042, HexCoord(9, 9, 1), looks().grazer);
    HexCreature* doomed = addLooking(3043, HexCoord(7, 9, 1), looks().grazer);
    BehaviorSetTarget* setter = make(looks().grazers);
    hearNeighbours();
    ASSERT_EQ(setter->getReachableTargets(), (std::set<uint64_t>{3041, 3042, 3043}));
    ASSERT_EQ(setter->getUnreachableTargets(), (std::set<uint64_t>{3040}));
    std::unique_ptr<E> cleared = E::makeTargetSetEvent(SELF, 0);
    setter->processTargetSetEvent(cleared.get());

    EventRecorder invalid({E::CREATURE_INVALID_EVENT});
    high->kill();
    world.eraseCreature(nullptr, high->getId());
    world.eraseCreature(nullptr, low->getId());
    drain();
    invalid.take(); // the reports of the handlers of the deaths themselves
    setter->processTargetSetEvent(cleared.get());
    drain();
    std::vector<uint64_t> reported;
    for (const Recorded& entry : invalid.take()) reported.push_back(entry.event->getValue<uint64_t>(E::CREATURE_ID));
    EXPECT_EQ(reported, (std::vector<uint64_t>{3041, 3040}));
    EXPECT_EQ(setter->getReachableTargets(), (std::set<uint64_t>{3042, 3043}));
    EXPECT_TRUE(setter->getUnreachableTargets().empty());
    EXPECT_FALSE(setter->isWatchingMoves(3040));

    doomed->kill();
    for (int i = 0; i < 3000; ++i) survivor->setProperty(C::ALIVE, 1, C::EFFECTIVE_PROPERTIES);
    setter->processTargetSetEvent(cleared.get());
    drain();
    EXPECT_EQ(setter->getReachableTargets(), (std::set<uint64_t>{3042}));
    EXPECT_EQ(setter->getChosenTarget(), 3042u);
    EXPECT_TRUE(invalid.take().empty());
}

TEST_F(BehaviorSetTargetTest, DebugDetailListsBothSetsAndTheCurrentTarget) {
    BehaviorSetTarget* setter = make(looks().grazers);
    EXPECT_EQ(setter->getDebugDetail(), "targets:\nunreachable_targets:\ncurrent_target:\nnone(0)\n");
    EXPECT_EQ(setter->getName(), "BehaviorSetTarget");
}

} // namespace
