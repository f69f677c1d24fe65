#include "behavior/behaviors/BehaviorExecuteTasks.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "control/RemoteCreatureHandler.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "tasks/HexTaskManager.h"
#include "tasks/executors/TaskExecutorMaker.h"

namespace {

uint32_t currentTick() { return TickHandler::getInstance()->getTick(); }

} // namespace

BehaviorExecuteTasks::BehaviorExecuteTasks(HexWorld* world) : HexBehavior(world) {}

BehaviorExecuteTasks::~BehaviorExecuteTasks() {
    // The executor first: nothing of it may report into a half-destroyed behaviour.
    executor.reset();
    finishSubscription.reset();
    eraseSubscription.reset();
    // Left held, the task would be in no pool and run by nobody, and its item
    // claims would stay for ever. Aborted, the task manager removes it, its
    // claims end with its erasure and its creator may make it again.
    if (currentTaskId != 0) {
        EventHandler::addEvent(HexEvent::makeTaskAbortRequestEvent(currentTaskId));
    }
}

void BehaviorExecuteTasks::checkTasks() {
    // A creature that a player steers takes no work: the pool's tasks stay
    // for the other citizens and its own queue waits until it is free again.
    if (currentTaskId == 0 && !RemoteCreatureHandler::isControlledByPlayer(world, creature)) {
        currentTaskId = takeTask();
        if (currentTaskId != 0) {
            setupNewTask();
        }
    }
    if (currentTaskId != 0) {
        if (score != 1) {
            score = 1;
            reportScore(score);
        }
        return;
    }
    executor.reset();
    if (score != -1) {
        score = -1;
        reportScore(score);
    }
    nothingFound();
}

void BehaviorExecuteTasks::setupNewTask() {
    assignedTick = currentTick();
    const uint64_t taskId = currentTaskId;
    executor = TaskExecutorMaker::makeTaskExecutor(
        taskId, creature, getTaskCityId(), world,
        [this](uint64_t reportedTask, TaskExecutor::TaskResult result) { taskFinished(reportedTask, result); });
    eraseSubscription = EventHandler::subscribeToFilteredEvent<unsigned long long>(
        HexEvent::TASK_ERASED_EVENT, HexEvent::TASK_ID, taskId,
        [this, taskId](HexEvent*) { taskFinished(taskId, TaskExecutor::TASK_FAILED); }, subscriptionLabel());
    EventHandler::addEvent(HexEvent::makeTaskAssignedEvent(taskId, creature, getTaskCityId()));
    EventHandler::addEvent(HexEvent::makeTaskStartedEvent(taskId, creature));
    if (active) {
        executor->start();
    }
}

void BehaviorExecuteTasks::taskFinished(uint64_t taskId, TaskExecutor::TaskResult result) {
    if (taskId != currentTaskId || taskId == 0) {
        return;
    }
    finishTick = currentTick() + 1;
    finishSubscription = EventHandler::subscribeToTickEvent(
        finishTick, [this, result](HexEvent*) { processFinishTaskTickEvent(result); }, subscriptionLabel());
}

void BehaviorExecuteTasks::processFinishTaskTickEvent(TaskExecutor::TaskResult result) {
    const uint64_t taskId = currentTaskId;
    EventHandler::addEvent(HexEvent::makeTaskFinishedEvent(taskId, creature, getTaskCityId(), result));
    executor.reset();
    if (HexTaskManager* tasks = world->getTaskManager()) {
        tasks->removeTask(taskId);
    }
    currentTaskId = 0;
    checkTasks();
}

void BehaviorExecuteTasks::processDeathEvent(HexEvent*) {
    if (currentTaskId != 0) {
        EventHandler::addEvent(HexEvent::makeTaskAbortRequestEvent(currentTaskId));
    }
}

void BehaviorExecuteTasks::start() {
    active = true;
    startedTick = currentTick();
    if (executor) {
        executor->start();
    }
}

void BehaviorExecuteTasks::stop() {
    active = false;
    stoppedTick = currentTick();
    if (executor) {
        executor->stop();
    }
}

std::string BehaviorExecuteTasks::getDebugDetail() const {
    std::string text = "active: " + std::to_string(active ? 1 : 0) + " score: " + std::to_string(score) + "\n";
    text += "started: " + tickToDebugStr(startedTick) + " stopped: " + tickToDebugStr(stoppedTick) + "\n";
    text += getSourceDebugLine() + "\n";
    text += "task: " + std::to_string(currentTaskId) + " assigned " + tickToDebugStr(assignedTick) + "\n";
    text += "task finish: " + tickToDebugStr(finishTick) + "\n";
    if (executor) {
        text += "--- executor ---\n" + executor->getDebugDetail();
    } else {
        text += "no executor\n";
    }
    return text;
}
