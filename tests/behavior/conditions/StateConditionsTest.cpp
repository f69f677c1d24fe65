/*
 * Feeds events and ticks to the conditions on target, path, time, position and room, and checks
 * how their scores follow. post() queues one event and drains it, so its effect can be read on the
 * next line. The target and path conditions remember what earlier events told them, which makes
 * the order of the posts part of each test. The position test changes the world first and then
 * announces the change with an event. The recorded reports are the flips of the score, so updates
 * that leave it unchanged add nothing.
 */
#include "behavior/BrainTestSupport.h"
#include "behavior/conditions/ConditionAlways.h"
#include "behavior/conditions/ConditionHasPathToTarget.h"
#include "behavior/conditions/ConditionHasTarget.h"
#include "behavior/conditions/ConditionInRoom.h"
#include "behavior/conditions/ConditionNearSpawn.h"
#include "behavior/conditions/ConditionTime.h"

using namespace brain_test;

namespace {

class StateConditionsTest : public BrainWorldTest {
protected:
    // Initializes the condition for the test creature, recording its reports.
    template <typename Condition>
    Condition& init(std::unique_ptr<Condition>& condition) {
        // Only the score is kept here; the test that cares about ticks notes them itself.
        condition->initialize(CREATURE, [this](unsigned long long, int score) { reports.push_back(score); });
        return *condition;
    }
    // Takes ownership of the event and passes it on to the queue.
    static void post(std::unique_ptr<HexEvent> event) {
        EventHandler::addEvent(std::move(event));
        drain();
    }

    std::vector<int> reports;
};

} // namespace

TEST_F(StateConditionsTest, HasTargetFollowsTargetChangesOnly) {
    // The creature already has a target; the condition learns of targets from events only.
    post(HexEvent::makeTargetSetEvent(CREATURE, 99));
    auto condition = std::make_unique<ConditionHasTarget>(&world);
    init(condition);
    EXPECT_EQ(condition->getScore(), -1) << "nothing is evaluated before the first event";
    post(HexEvent::makeTargetSetEvent(CREATURE + 1, 55));  // another creature's
    post(HexEvent::makeTargetSetEvent(CREATURE, 55));
    post(HexEvent::makeTargetSetEvent(CREATURE, 56));
    post(HexEvent::makeTargetSetEvent(CREATURE, 0));
    post(HexEvent::makeTargetSetEvent(CREATURE, 0));
    // Target 55 gives the 1, the switch to 56 keeps it, and target 0, meaning none, gives the -1.
    // The repeated 0 and the other creature's event report nothing.
    EXPECT_EQ(reports, (std::vector<int>{1, -1}));
    EXPECT_EQ(condition->getName(), "ConditionHasTarget");
}

TEST_F(StateConditionsTest, HasPathToTargetNeedsAFoundPathToTheCurrentTarget) {
    auto condition = std::make_unique<ConditionHasPathToTarget>(&world);
    init(condition);
    post(HexEvent::makeTargetSetEvent(CREATURE, 10));
    // A target alone is not enough, and neither is a search for it that ended without a path.
    post(HexEvent::makePathFoundEvent(CREATURE, 10, false));
    EXPECT_TRUE(reports.empty());
    post(HexEvent::makePathFoundEvent(CREATURE, 10, true));
    EXPECT_EQ(reports, (std::vector<int>{1}));
    // A new target discards the path found to the old one, so the score drops at once and stays
    // down until a path to 20 is found.
    post(HexEvent::makeTargetSetEvent(CREATURE, 20));
    EXPECT_EQ(reports, (std::vector<int>{1, -1}));
    post(HexEvent::makePathFoundEvent(CREATURE, 10, true));  // late, for the old target
    EXPECT_EQ(condition->getScore(), -1);
    post(HexEvent::makePathFoundEvent(CREATURE, 20, true));
    post(HexEvent::makePathFoundEvent(CREATURE, 20, false));  // a later failure changes nothing
    post(HexEvent::makeTargetSetEvent(CREATURE, 20));         // the same target keeps the path
    EXPECT_EQ(reports, (std::vector<int>{1, -1, 1}));
    post(HexEvent::makeTargetSetEvent(CREATURE, 0));
    EXPECT_EQ(reports.back(), -1);
}

TEST_F(StateConditionsTest, TimeFlipsAfterEachDrawnDelay) {
    const uint32_t t = now();
    // Equal bounds pin the drawn delay to 10 ticks, which makes the flips predictable.
    auto condition = std::make_unique<ConditionTime>(&world, 10, 10);
    init(condition);
    std::vector<uint32_t> flips;
    for (int i = 0; i < 35; ++i) {
        const size_t before = reports.size();
        nextTick();
        if (reports.size() != before) flips.push_back(now() - t);
    }
    // Each flip starts the next delay, so 35 ticks hold three flips and the fourth would come at
    // tick 40.
    EXPECT_EQ(flips, (std::vector<uint32_t>{10, 20, 30}));
    EXPECT_EQ(reports, (std::vector<int>{1, -1, 1}));
}

TEST_F(StateConditionsTest, TimeDelaysBelowOneTickAreRaisedSoNothingFiresInsideACall) {
    struct Case {
        int minDelay, maxDelay, expectedMin, expectedMax;
    };
    std::vector<std::unique_ptr<ConditionTime>> conditions;
    // A minimum below 1 is raised to 1, and a maximum below the minimum is raised to it: 0 and 0
    // become 1 and 1, -5 and 3 become 1 and 3, 8 and 2 become 8 and 8.
    for (const Case& c : {Case{0, 0, 1, 1}, Case{-5, 3, 1, 3}, Case{8, 2, 8, 8}}) {
        // The reference points into the vector and is valid only until the next emplace_back, so
        // it is not used beyond this pass of the loop.
        auto& condition = conditions.emplace_back(std::make_unique<ConditionTime>(&world, c.minDelay, c.maxDelay));
        EXPECT_EQ(condition->getMinDelay(), c.expectedMin);
        EXPECT_EQ(condition->getMaxDelay(), c.expectedMax);
        init(condition);
    }
    EXPECT_TRUE(reports.empty());
    nextTick();
    // After one tick the first condition has flipped and the third still waits for its 8 ticks.
    // The second drew a delay from 1 to 3, so its own score tells whether a second report is due.
    EXPECT_EQ(reports.size(), conditions[1]->getScore() == 1 ? 2u : 1u) << "the zero-delay one flips one tick later";
    EXPECT_EQ(conditions[0]->getScore(), 1);
}

TEST_F(StateConditionsTest, AlwaysIsTrueWithoutReporting) {
    auto condition = std::make_unique<ConditionAlways>(&world);
    init(condition);
    runTicks(3);
    // Since no report ever announces this score, a user of the condition has to read it after
    // initialize.
    EXPECT_EQ(condition->getScore(), 1);
    EXPECT_TRUE(reports.empty());
}

TEST_F(StateConditionsTest, ADestroyedConditionHearsNoMoreEvents) {
    auto condition = std::make_unique<ConditionHasPathToTarget>(&world);
    init(condition);
    // Destruction has to end the subscription. The two events below would otherwise produce a
    // report of 1, as they do for a living condition.
    condition.reset();
    post(HexEvent::makeTargetSetEvent(CREATURE, 10));
    post(HexEvent::makePathFoundEvent(CREATURE, 10, true));
    EXPECT_TRUE(reports.empty());
}

TEST_F(StateConditionsTest, NearSpawnAddsTheHeightDifferenceToTheColumnDistance) {
    struct Case {
        HexCoord a, b;
        int32_t distance;
    };
    // The third coordinate is the height. From (1, 1, 5) to (3, -1, 2), q changes by 2 and r by
    // -2, which is 2 columns on the hex grid; 3 levels of height bring the distance to 5.
    for (const Case& c : {Case{{0, 0, 0}, {3, 0, 0}, 3}, Case{{0, 0, 0}, {3, 0, 1}, 4}, Case{{0, 0, 0}, {2, 0, 1}, 3},
                          Case{{1, 1, 5}, {3, -1, 2}, 5}, Case{{0, 0, 0}, {-2, 2, -1}, 3}}) {
        EXPECT_EQ(ConditionNearSpawn::distance(c.a, c.b), c.distance) << c.b.q << "," << c.b.r << "," << c.b.z;
    }

    // A creature no spawner made is measured from (0, 0, 0), after each step.
    auto condition = std::make_unique<ConditionNearSpawn>(&world, 3);
    init(condition);
    const auto stepTo = [&](const HexCoord& pos) {
        // The creature has to be moved before the event is posted, because the event carries only
        // its id and the condition takes the position from the world.
        world.setCreature(CREATURE, pos);
        post(HexEvent::makeCreatureEndMoveEvent(CREATURE));
        return condition->getScore();
    };
    EXPECT_EQ(stepTo({3, 0, 0}), 1);
    EXPECT_EQ(stepTo({3, 0, 1}), -1);
    EXPECT_EQ(stepTo({2, 0, 1}), 1);
    EXPECT_EQ(stepTo({2, -1, 0}), 1);
    // The limit of 3 is included: the distances are 3, 4, 3 and 2, so the last step keeps the
    // score and adds no report.
    EXPECT_EQ(reports, (std::vector<int>{1, -1, 1}));
}

TEST_F(StateConditionsTest, InRoomIsFalseWhileNoRoomHoldsTheCreature) {
    auto condition = std::make_unique<ConditionInRoom>(&world);
    init(condition);
    post(HexEvent::makeRoomAssignedEvent(CREATURE, 3, 4));  // ids that name no city
    post(HexEvent::makeCreatureEndMoveEvent(CREATURE));
    // Both events leave the score at its starting -1, so there is no flip to report.
    EXPECT_EQ(condition->getScore(), -1);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(condition->getName(), "ConditionInRoom");
}
