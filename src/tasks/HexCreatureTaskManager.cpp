#include "tasks/HexCreatureTaskManager.h"

#include "HexWorld.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "tasks/HexTaskManager.h"

HexCreatureTaskManager::HexCreatureTaskManager(uint64_t creatureId, HexWorld* world)
    : creatureId(creatureId), world(world) {}

HexCreatureTaskManager::~HexCreatureTaskManager() {
    eraseSubscriptions.clear();
    subscriptions.clear();
}

void HexCreatureTaskManager::addTask(uint64_t taskId) {
    HexTaskManager* tasks = world->getTaskManager();
    // A task that is gone already would never see its erasure again here.
    if (tasks == nullptr || !tasks->hasTask(taskId)) {
        return;
    }
    if (creatureId == 0) {
        // No behaviour takes from the placeholder: removing the task ends its
        // item claims instead of holding them for good.
        tasks->removeTask(taskId);
        return;
    }
    queue.push_back(taskId);
    eraseSubscriptions[taskId] = EventHandler::subscribeToFilteredEvent<unsigned long long>(
        HexEvent::TASK_ERASED_EVENT, HexEvent::TASK_ID, taskId,
        [this](HexEvent* event) { processTaskErasedEvent(event); }, subscriptionLabel());
    EventHandler::addEvent(HexEvent::makeTaskAssignedEvent(taskId, creatureId, 0));
}

uint64_t HexCreatureTaskManager::getAvailableTask() {
    if (queue.empty()) {
        return 0;
    }
    const uint64_t taskId = queue.front();
    queue.pop_front();
    return taskId;
}

void HexCreatureTaskManager::processTaskErasedEvent(HexEvent* event) {
    const uint64_t taskId = event->getValue<uint64_t>(HexEvent::TASK_ID);
    // Every occurrence goes: a task queued twice shares one watch, and a copy
    // left behind would name a task that is gone.
    queue.remove(taskId);
    eraseSubscriptions.erase(taskId);
}
