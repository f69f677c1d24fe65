/*
 * Listens for attacks on the city's inhabitants and answers them with kill tasks. The constructor
 * sets a watch on each present inhabitant and one on the city's assignment events, which add a
 * watch for each newcomer. An attack must pass the conditions and the check of targetedCreatures
 * before tasks are published. The end of a kill task takes its target out of that set, so a later
 * attack by the same creature is answered again.
 */
#include "tasks/city_tasks/DefendCitizens.h"

#include "HexWorld.h"
#include "cities/HexCity.h"
#include "cities/HexCityManager.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "tasks/HexCityTaskManager.h"
#include "tasks/HexTaskManager.h"
#include "tasks/task_types/HexKillCreaturesTask.h"

DefendCitizens::DefendCitizens(uint64_t taskClass, HexWorld* world, uint64_t cityId,
                               HexCityTaskManager* cityTaskManager)
    : taskClass(taskClass), world(world), cityId(cityId), cityTaskManager(cityTaskManager) {
    city = world->getCityManager()->getCity(cityId);
    for (uint64_t citizen : city->getAllInhabitants()) {
        watchCitizen(citizen);
    }
    eventSubscriptions.push_back(EventHandler::subscribeToFilteredEvent<unsigned long long>(
        HexEvent::CITY_ASSIGNED_EVENT, HexEvent::CITY_ID, cityId,
        [this](HexEvent* event) { processCityAssignedEvent(event); }, subscriptionLabel()));
}

// Defined here, where EventSubscription is a complete type; the unique_ptr members could not be
// destroyed with the header's forward declaration alone.
DefendCitizens::~DefendCitizens() = default;

void DefendCitizens::watchCitizen(uint64_t creatureId) {
    // Assigning by key replaces an earlier entry, so a creature assigned twice still has one
    // subscription here.
    citizenSubscriptions[creatureId] = EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::ATTACK_START_EVENT, HexEvent::TARGET_ID, creatureId,
        [this](HexEvent* event) { processAttackEvent(event); }, subscriptionLabel());
}

std::set<uint64_t> DefendCitizens::getWatchedCitizens() const {
    std::set<uint64_t> watched;
    for (const auto& [creatureId, subscription] : citizenSubscriptions) {
        watched.insert(creatureId);
    }
    return watched;
}

void DefendCitizens::processCityAssignedEvent(HexEvent* event) {
    watchCitizen(event->getValue<uint64_t>(HexEvent::CREATURE_ID));
}

void DefendCitizens::processAttackEvent(HexEvent* event) {
    if (!checkConditions()) {
        return;
    }
    const uint64_t attacker = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    // Quarrels among citizens are not the city's business.
    if (city->getAllInhabitants().contains(attacker) || targetedCreatures.contains(attacker)) {
        return;
    }
    // Both calls follow a single check of targetedCreatures: the first call already inserts the
    // attacker, so a check inside createTask would block the second.
    createTask(attacker);
    createTask(attacker);
}

void DefendCitizens::createTask(uint64_t targetCreatureId) {
    publishTask(world, cityTaskManager,
                std::make_unique<HexKillCreaturesTask>(taskClass, cityId, targetCreatureId, world));
    targetedCreatures.insert(targetCreatureId);
}

void DefendCitizens::validateFinishedTask(uint64_t taskId) {
    HexTask* task = world->getTaskManager()->getTask(taskId);
    // The cast below is unchecked, so the task type must be tested first.
    if (task->getTaskType() == HexTask::KILL_CREATURES) {
        targetedCreatures.erase(static_cast<HexKillCreaturesTask*>(task)->targetCreatureId);
    }
    unsubscribeFromTask(taskId);
}
