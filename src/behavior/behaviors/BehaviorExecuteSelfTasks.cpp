/*
 * Feeds the shared task execution from the creature's own queue. Setting up makes sure that a
 * queue exists, subscribes to new tasks and to the creature's death, then looks for work. No timer
 * is set after an empty look, so an idle creature waits for the next assignment event.
 */
#include "behavior/behaviors/BehaviorExecuteSelfTasks.h"

#include "HexWorld.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "tasks/HexCreatureTaskDirector.h"
#include "tasks/HexCreatureTaskManager.h"

BehaviorExecuteSelfTasks::BehaviorExecuteSelfTasks(HexWorld* world) : BehaviorExecuteTasks(world) {}

BehaviorExecuteSelfTasks::~BehaviorExecuteSelfTasks() = default;

void BehaviorExecuteSelfTasks::initialize(unsigned long long creatureId, ScoreCallback scoreCallback) {
    HexBehavior::initialize(creatureId, std::move(scoreCallback));
    if (HexCreatureTaskDirector* director = world->getCreatureTaskDirector()) {
        // The map is asked directly, since getCreatureTaskManager gives a placeholder for a
        // creature without a queue and so cannot show that one is absent.
        if (!director->getAllTaskManagers().contains(creatureId)) {
            director->addTaskManager(creatureId);
        }
    }
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::TASK_ASSIGNED_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processTaskAssignedEvent(event); }, subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::DEATH_EVENT, HexEvent::CREATURE_ID, creatureId, [this](HexEvent* event) { processDeathEvent(event); },
        subscriptionLabel()));
    // Tasks queued before the subscription are found only by this look; it comes last because it
    // may take a task and report a score at once.
    checkTasks();
}

// While a task is held this takes nothing; the new one stays queued until the held task has
// finished.
void BehaviorExecuteSelfTasks::processTaskAssignedEvent(HexEvent*) { checkTasks(); }

HexCreatureTaskManager* BehaviorExecuteSelfTasks::queue() const {
    HexCreatureTaskDirector* director = world->getCreatureTaskDirector();
    return director != nullptr ? director->getCreatureTaskManager(creature) : nullptr;
}

uint64_t BehaviorExecuteSelfTasks::takeTask() {
    HexCreatureTaskManager* tasks = queue();
    return tasks != nullptr ? tasks->getAvailableTask() : 0;
}

std::string BehaviorExecuteSelfTasks::getSourceDebugLine() const {
    const HexCreatureTaskManager* tasks = queue();
    return "queued self tasks: " + std::to_string(tasks != nullptr ? tasks->getNumAvailableTasks() : 0);
}
