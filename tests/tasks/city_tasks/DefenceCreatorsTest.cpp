/*
 * Checks the two creators that answer hostility with kill tasks, one listening for attacks on the
 * city's citizens, the other for thefts of the city's items. The tests post the triggering events
 * directly instead of staging a fight or a theft, drain the queue so that the creator hears them,
 * and read the outcome from the task pool. An accepted trigger gives two kill tasks on the same
 * creature, which then stays targeted until the first of the pair ends. The creator must exist
 * before the event is delivered.
 */
#include "tasks/city_tasks/CreatorWorldFixture.h"

#include "combat/HexCombatHandler.h"
#include "events/EventHandler.h"
#include "tasks/city_tasks/DefendCitizens.h"
#include "tasks/city_tasks/DefendItems.h"
#include "tasks/task_types/HexKillCreaturesTask.h"
#include "tasks/task_types/HexPickItemTask.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using creator_world::at;
using creator_world::CITY;
using creator_world::CreatorWorldTest;
using creator_world::HAULING;
using creator_world::OTHER_CITY;
using H = HexCombatHandler;

constexpr uint64_t CITIZEN = 901;
constexpr uint64_t NEIGHBOUR = 902; // another citizen of the city
constexpr uint64_t RAIDER = 903;    // belongs to no city
constexpr uint64_t STRANGER = 904;  // belongs to no city, attacked by the raider

class DefenceCreatorsTest : public CreatorWorldTest {
protected:
    // The citizens join before any test builds a creator, so the creator has to find them by
    // itself; the final drain keeps the events of this setup from reaching it later.
    void SetUp() override {
        CreatorWorldTest::SetUp();
        addCreature(CITIZEN, at(3, 3));
        addCreature(NEIGHBOUR, at(3, 4));
        addCreature(RAIDER, at(8, 8));
        addCreature(STRANGER, at(9, 9));
        city->addInhabitant(CITIZEN);
        city->addInhabitant(NEIGHBOUR);
        drain();
    }
    // Both parties must already be in the world. The drain makes the call synchronous: when it
    // returns, the creators have reacted and the pool can be checked.
    static void attack(uint64_t attacker, uint64_t target) {
        EventHandler::addEvent(HexEvent::makeAttackStartEvent(attacker, target, attacker, 1, 1, 0,
                                                              H::MEELE_ATTACK_TYPE, H::MEELE_DICE,
                                                              H::WEAPON_ATTACK_SOURCE, 0, 0, 0, now(), now() + 50, 0));
        drain();
    }
    static void steal(uint64_t cityId, uint64_t thief) {
        EventHandler::addEvent(HexEvent::makeCityItemStolenEvent(cityId, 5555, thief));
        drain();
    }
    // The targets of the kill tasks in the pool, oldest task first.
    std::vector<uint64_t> killTargets() const {
        // Follows the ascending order of jobs(), so the targets of older tasks come first and a
        // repeated target appears once per task.
        std::vector<uint64_t> targets;
        for (uint64_t id : jobs()) {
            const HexTask* task = tasks->getTask(id);
            EXPECT_EQ(task->getTaskType(), HexTask::KILL_CREATURES);
            EXPECT_EQ(task->getTaskClass(), HAULING);
            targets.push_back(static_cast<const HexKillCreaturesTask*>(task)->targetCreatureId);
        }
        return targets;
    }
};

TEST_F(DefenceCreatorsTest, AnOutsidersFirstAttackOnACitizenMakesTwoKillTasks) {
    DefendCitizens creator(HAULING, &world, CITY, pool.get());
    EXPECT_EQ(creator.getWatchedCitizens(), (std::set<uint64_t>{CITIZEN, NEIGHBOUR}));

    // Each of these two attacks breaks one half of the rule: the first has a citizen as attacker,
    // the second an outsider as victim.
    attack(NEIGHBOUR, CITIZEN);
    attack(RAIDER, STRANGER);
    EXPECT_TRUE(jobs().empty()) << "a quarrel between citizens, or an attack on an outsider, is not defended";

    attack(RAIDER, CITIZEN);
    EXPECT_EQ(killTargets(), (std::vector<uint64_t>{RAIDER, RAIDER}));
    EXPECT_EQ(creator.getTargetedCreatures(), std::set<uint64_t>{RAIDER});
    EXPECT_EQ(creator.getTaskSubscriptionCount(), 2u);

    // While the raider stays targeted, more attacks make nothing.
    attack(RAIDER, NEIGHBOUR);
    attack(RAIDER, CITIZEN);
    EXPECT_EQ(jobs().size(), 2u);
}

TEST_F(DefenceCreatorsTest, TheFirstEndedKillTaskReleasesTheTargetAndANewAttackMakesAnotherPair) {
    DefendCitizens creator(HAULING, &world, CITY, pool.get());
    attack(RAIDER, CITIZEN);
    const std::vector<uint64_t> pair = jobs();
    ASSERT_EQ(pair.size(), 2u);

    end(pair[0]);
    EXPECT_TRUE(creator.getTargetedCreatures().empty()) << "released although the second task is still open";
    EXPECT_EQ(creator.getTaskSubscriptionCount(), 1u);
    // One task of the first pair is still open, so the new pair brings the pool to 1 + 2 = 3 tasks
    // on the same raider.
    attack(RAIDER, CITIZEN);
    EXPECT_EQ(killTargets(), (std::vector<uint64_t>{RAIDER, RAIDER, RAIDER}));
}

TEST_F(DefenceCreatorsTest, AnAttackWhileAConditionFailsIsForgotten) {
    DefendCitizens creator(HAULING, &world, CITY, pool.get());
    bool holds = false;
    int secondAsked = 0;
    creator.conditions.push_back([&holds] { return holds; });
    // This condition holds whenever it is asked, so it cannot block the tasks. Its counter staying
    // at 0 shows that the evaluation stops at the first condition that fails.
    creator.conditions.push_back([&secondAsked] { return ++secondAsked > 0; });

    attack(RAIDER, CITIZEN);
    EXPECT_TRUE(jobs().empty());
    EXPECT_TRUE(creator.getTargetedCreatures().empty());
    EXPECT_EQ(secondAsked, 0);
    holds = true;
    attack(RAIDER, CITIZEN);
    EXPECT_EQ(killTargets(), (std::vector<uint64_t>{RAIDER, RAIDER}));
}

TEST_F(DefenceCreatorsTest, ACitizenAssignedLaterIsDefendedOnceHoweverOftenItIsAssigned) {
    constexpr uint64_t NEWCOMER = 905;
    addCreature(NEWCOMER, at(4, 4));
    DefendCitizens creator(HAULING, &world, CITY, pool.get());
    // Assigned twice over the event (the city itself posts it once).
    EventHandler::addEvent(HexEvent::makeCityAssignedEvent(NEWCOMER, CITY));
    EventHandler::addEvent(HexEvent::makeCityAssignedEvent(NEWCOMER, CITY));
    // An assignment to another city must leave the watched set alone, so STRANGER is missing from
    // the expected ids below.
    EventHandler::addEvent(HexEvent::makeCityAssignedEvent(STRANGER, OTHER_CITY));
    drain();
    EXPECT_EQ(creator.getWatchedCitizens(), (std::set<uint64_t>{CITIZEN, NEIGHBOUR, NEWCOMER}));

    attack(RAIDER, NEWCOMER);
    EXPECT_EQ(killTargets(), (std::vector<uint64_t>{RAIDER, RAIDER}));
}

TEST_F(DefenceCreatorsTest, ATheftMakesTwoKillTasksAgainstTheHolder) {
    DefendItems creator(HAULING, &world, CITY, pool.get());
    steal(OTHER_CITY, STRANGER);
    EXPECT_TRUE(jobs().empty()) << "another city's theft";

    steal(CITY, RAIDER);
    steal(CITY, RAIDER);
    EXPECT_EQ(killTargets(), (std::vector<uint64_t>{RAIDER, RAIDER}));
    EXPECT_EQ(creator.getTargetedCreatures(), std::set<uint64_t>{RAIDER});

    // Ending one task of the pair releases the raider, so the next theft is answered again: 2 - 1
    // + 2 = 3 tasks.
    end(jobs()[0]);
    steal(CITY, RAIDER);
    EXPECT_EQ(jobs().size(), 3u);

    bool holds = false;
    creator.conditions.push_back([&holds] { return holds; });
    // STRANGER is not targeted yet, so the failing condition is what keeps the count at 3.
    steal(CITY, STRANGER);
    EXPECT_EQ(jobs().size(), 3u);
}

TEST_F(DefenceCreatorsTest, TheEndOfAnotherTaskOrAnUnknownIdOnlyDropsItsWatch) {
    DefendItems creator(HAULING, &world, CITY, pool.get());
    steal(CITY, RAIDER);
    const uint64_t other =
        tasks->addTask(std::make_unique<HexPickItemTask>(HAULING, CITY, itemOn("apple", at(2, 2))->getId(), 1, &world));
    creator.subscribeToTask(other);
    creator.subscribeToTask(987654321);
    // Two watches come from the raider's kill tasks and two from the calls above; the creator
    // accepts an id that no task has.
    EXPECT_EQ(creator.getTaskSubscriptionCount(), 4u);

    end(other);
    // No task with this id exists to be removed, so the handler is called by hand. Both extra
    // watches go, 4 - 2 = 2, and the raider stays targeted.
    creator.validateFinishedTask(987654321);
    EXPECT_EQ(creator.getTaskSubscriptionCount(), 2u);
    EXPECT_EQ(creator.getTargetedCreatures(), std::set<uint64_t>{RAIDER});
}

TEST_F(DefenceCreatorsTest, ADestroyedCreatorMakesNothingMoreAndItsTasksStay) {
    auto citizens = std::make_unique<DefendCitizens>(HAULING, &world, CITY, pool.get());
    auto items = std::make_unique<DefendItems>(HAULING, &world, CITY, pool.get());
    attack(RAIDER, CITIZEN);
    citizens.reset();
    items.reset();
    // A different attacker is used because the raider was already targeted: a reaction to STRANGER
    // would show up as new tasks in the pool.
    attack(STRANGER, CITIZEN);
    steal(CITY, STRANGER);
    EventHandler::addEvent(HexEvent::makeCityAssignedEvent(905, CITY));
    drain();
    EXPECT_EQ(killTargets(), (std::vector<uint64_t>{RAIDER, RAIDER}));
    // The surviving tasks can still end normally with no creator left to hear of it.
    end(jobs()[0]);
    EXPECT_EQ(jobs().size(), 1u);
}

} // namespace
