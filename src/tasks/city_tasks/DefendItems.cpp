/*
 * Answers a theft event of the city with kill tasks against the creature named in it. The event
 * passes the conditions and the check of targetedCreatures, then the tasks are published and the
 * thief is recorded. The end of a kill task removes the record, and the next theft by that
 * creature counts again.
 */
#include "tasks/city_tasks/DefendItems.h"

#include "HexWorld.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "tasks/HexCityTaskManager.h"
#include "tasks/HexTaskManager.h"
#include "tasks/task_types/HexKillCreaturesTask.h"

DefendItems::DefendItems(uint64_t taskClass, HexWorld* world, uint64_t cityId, HexCityTaskManager* cityTaskManager)
    : taskClass(taskClass), world(world), cityId(cityId), cityTaskManager(cityTaskManager) {
    eventSubscriptions.push_back(EventHandler::subscribeToFilteredEvent<unsigned long long>(
        HexEvent::CITY_ITEM_STOLEN_EVENT, HexEvent::CITY_ID, cityId,
        [this](HexEvent* event) { processStolenItemEvent(event); }, subscriptionLabel()));
}

DefendItems::~DefendItems() = default;

void DefendItems::processStolenItemEvent(HexEvent* event) {
    if (!checkConditions()) {
        return;
    }
    // The city only reports thefts by creatures that are not its citizens.
    const uint64_t thief = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    // Tested once for both tasks below, since the first createTask already records the thief.
    if (targetedCreatures.contains(thief)) {
        return;
    }
    createTask(thief);
    createTask(thief);
}

void DefendItems::createTask(uint64_t targetCreatureId) {
    publishTask(world, cityTaskManager,
                std::make_unique<HexKillCreaturesTask>(taskClass, cityId, targetCreatureId, world));
    // The second call for the same thief changes nothing here: a set keeps one entry.
    targetedCreatures.insert(targetCreatureId);
}

void DefendItems::validateFinishedTask(uint64_t taskId) {
    HexTask* task = world->getTaskManager()->getTask(taskId);
    if (task->getTaskType() == HexTask::KILL_CREATURES) {
        // Erasing a target that the other kill task has already released does nothing.
        targetedCreatures.erase(static_cast<HexKillCreaturesTask*>(task)->targetCreatureId);
    }
    unsubscribeFromTask(taskId);
}
