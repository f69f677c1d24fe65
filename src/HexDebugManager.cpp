/*
 * Builds a text snapshot of a creature's current behaviour and, where that behaviour executes
 * tasks, of its current task. A request event and a direct call share makeBehaviorInfoEvent; only
 * the event path posts the result. The world is asked anew each time, so nothing is cached between
 * requests.
 */
#include "HexDebugManager.h"

#include "HexWorld.h"
#include "behavior/HexBehavior.h"
#include "behavior/HexCreatureBrain.h"
#include "behavior/behaviors/BehaviorExecuteCityTasks.h"
#include "behavior/behaviors/BehaviorExecuteSelfTasks.h"
#include "behavior/behaviors/BehaviorSubBrain.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "tasks/HexTask.h"
#include "tasks/HexTaskManager.h"
#include "tasks/task_types/HexMultiTask.h"

#include <string>

HexDebugManager::HexDebugManager(HexWorld* world) : world(world) {
    // The callback captures this, so it must not run after the manager is gone.
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::BEHAVIOR_INFO_REQUEST_EVENT, [this](HexEvent* event) { processBehaviorInfoRequestEvent(event); },
        subscriptionLabel()));
}

// Defined here because destroying the subscriptions needs the complete EventSubscription type,
// which the header only declares.
HexDebugManager::~HexDebugManager() = default;

void HexDebugManager::processBehaviorInfoRequestEvent(HexEvent* event) {
    EventHandler::addEvent(makeBehaviorInfoEvent(event->getValue<uint64_t>(HexEvent::CREATURE_ID)));
}

std::unique_ptr<HexEvent> HexDebugManager::makeBehaviorInfoEvent(uint64_t creatureId) const {
    // A creature without a brain gets the placeholder brain, whose current
    // behaviour is the placeholder behaviour: there is always an answer.
    const HexBehavior* behavior = world->getBrain(creatureId)->getCurrentBehavior();
    std::string behaviorText = behavior->getName();
    // The inner name is joined with a line feed, so a two-line text can match neither of the exact
    // comparisons below and the task texts stay empty.
    if (const auto* subBrain = dynamic_cast<const BehaviorSubBrain*>(behavior)) {
        if (const HexCreatureBrain* inner = subBrain->getSubBrain()) {
            behaviorText += "\n" + inner->getCurrentBehavior()->getName();
        }
    }
    // The task of a task-executing behaviour; a citizen's city task also
    // shows its id.
    uint64_t taskId = 0;
    bool showId = false;
    // The name decides the static_cast, which is unchecked: a class may return this name only if
    // it really is a BehaviorExecuteCityTasks. The same holds for the self-task branch.
    if (behaviorText == "BehaviorExecuteCityTasks") {
        const auto* city = static_cast<const BehaviorExecuteCityTasks*>(behavior);
        // City id 0 counts as having no city, and task id 0 then skips the task lookup below.
        taskId = city->getCurrentCityId() != 0 ? city->getCurrentTaskId() : 0;
        showId = true;
    } else if (behaviorText == "BehaviorExecuteSelfTasks") {
        taskId = static_cast<const BehaviorExecuteSelfTasks*>(behavior)->getCurrentTaskId();
    }
    std::string taskText, taskType, taskClass;
    const HexTaskManager* tasks = world->getTaskManager();
    if (taskId != 0 && tasks != nullptr) {
        const HexTask* task = tasks->getTask(taskId);
        taskText = task->getDescription();
        // Here the description serves as the type test for the cast, so rewording it would drop
        // the subtask lines.
        if (taskText == "HexMultiTask") {
            for (uint64_t subtask : static_cast<const HexMultiTask*>(task)->getAllTasks()) {
                taskText += "\n" + tasks->getTask(subtask)->getDescription();
            }
        }
        // Comes after the subtasks, so a city multitask 42 with two subtasks gives four lines, the
        // last being "42".
        if (showId) {
            taskText += "\n" + std::to_string(taskId);
        }
        taskType = HexTask::taskTypeToString(task->getTaskType());
        taskClass = HexTask::taskClassToString(task->getTaskClass());
    }
    return HexEvent::makeBehaviorInfoEvent(creatureId, behaviorText, taskText, taskType, taskClass);
}
