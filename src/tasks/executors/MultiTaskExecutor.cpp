/*
 * Chains the subtasks of a multi task by owning one sub-executor at a time. A subtask's report or
 * abort request only books a finishing step for the next tick; that step announces the result,
 * destroys the sub-executor, takes the subtask off the queue, and then builds the next executor or
 * aborts the whole. The multi task is looked up anew at each step, because it may be erased while
 * a subtask runs.
 */
#include "tasks/executors/MultiTaskExecutor.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "tasks/HexTaskManager.h"
#include "tasks/executors/TaskExecutorMaker.h"
#include "tasks/task_types/HexMultiTask.h"

namespace {

uint32_t now() { return TickHandler::getInstance()->getTick(); }

} // namespace

MultiTaskExecutor::MultiTaskExecutor(uint64_t taskId, uint64_t creatureId, uint64_t cityId, HexWorld* world,
                                     ResultCallback resultCallback)
    : TaskExecutor(taskId, creatureId, cityId, world, std::move(resultCallback)) {
    setupNewTask();
}

// The sub-executor goes before the subscriptions that could still call into it.
MultiTaskExecutor::~MultiTaskExecutor() {
    subtaskExecutor.reset();
    finishSubscription.reset();
    abortSubscription.reset();
}

HexMultiTask* MultiTaskExecutor::getMultiTask() const {
    return dynamic_cast<HexMultiTask*>(world->getTaskManager()->getTask(taskId));
}

// The flag is set before the sub-executor is looked at: between two subtasks there is none, and
// the next one built is started because of the flag.
void MultiTaskExecutor::start() {
    active = true;
    if (subtaskExecutor) subtaskExecutor->start();
}

void MultiTaskExecutor::stop() {
    active = false;
    if (subtaskExecutor) subtaskExecutor->stop();
}

void MultiTaskExecutor::setupNewTask() {
    HexMultiTask* multi = getMultiTask();
    if (multi == nullptr) {
        // Erased under us: its remaining steps were never done.
        subtaskExecutor.reset();
        resultCallback(taskId, TASK_FAILED);
        return;
    }
    if (multi->isEmpty()) {
        subtaskExecutor.reset();
        resultCallback(taskId, TASK_COMPLETED);
        return;
    }
    const uint64_t subtaskId = multi->getCurrentTask();
    subtaskStartTick = now();
    // A nested multi task with nothing left reports from its constructor, before this assignment
    // is done. That works because taskFinished only books a tick and does not touch
    // subtaskExecutor.
    subtaskExecutor = TaskExecutorMaker::makeTaskExecutor(
        subtaskId, creatureId, cityId, world,
        [this](uint64_t id, TaskResult result) { taskFinished(id, result); });
    abortSubscription = EventHandler::subscribeToFilteredEvent<unsigned long long>(
        HexEvent::TASK_ABORT_REQUEST_EVENT, HexEvent::TASK_ID, subtaskId,
        [this](HexEvent* event) { processTaskAbortedEvent(event); }, subscriptionLabel());
    // While the constructor runs active is still false, so the first subtask waits for start.
    if (active && subtaskExecutor) subtaskExecutor->start();
}

// The report comes from inside the sub-executor, so destroying it here would pull it away under
// its own running method. A report at tick 100 is therefore handled at 101. A second report before
// then replaces the pending step, so an abort that arrives both as a failed report and as an event
// finishes the subtask once.
void MultiTaskExecutor::taskFinished(uint64_t subtaskId, TaskResult result) {
    subtaskFinishTick = now() + 1;
    finishSubscription = EventHandler::subscribeToTickEvent(
        subtaskFinishTick,
        [this, subtaskId, result](HexEvent*) { processFinishTaskTickEvent(subtaskId, result); },
        subscriptionLabel());
}

void MultiTaskExecutor::processTaskAbortedEvent(HexEvent* event) {
    taskFinished(event->getValue<unsigned long long>(HexEvent::TASK_ID), TASK_FAILED);
}

void MultiTaskExecutor::processFinishTaskTickEvent(uint64_t subtaskId, TaskResult result) {
    EventHandler::addEvent(HexEvent::makeTaskFinishedEvent(subtaskId, creatureId, cityId, result));
    subtaskExecutor.reset();
    HexMultiTask* multi = getMultiTask();
    if (multi != nullptr && !multi->isEmpty()) {
        multi->finishCurrentTask(subtaskId);
    }
    // A failure stops the chain unless the subtasks are independent. If the multi task is gone, a
    // failed subtask aborts, and any other result reaches setupNewTask, which reports the failure.
    if (result != TASK_FAILED || (multi != nullptr && multi->areTasksIndependent())) {
        setupNewTask();
    } else {
        abortTask();
    }
}

void MultiTaskExecutor::abortTask() {
    EventHandler::addEvent(HexEvent::makeTaskAbortRequestEvent(taskId));
    resultCallback(taskId, TASK_FAILED);
}

std::string MultiTaskExecutor::getDebugDetail() const {
    std::string text = TaskExecutor::getDebugDetail();
    text += std::string("active: ") + (active ? "1" : "0") + "\n";
    text += "subtask finish: " + tickToDebugStr(subtaskFinishTick) + "\n";
    text += "subtask started: " + tickToDebugStr(subtaskStartTick) + "\n";
    if (subtaskExecutor) {
        text += "--- subtask ---\n" + subtaskExecutor->getDebugDetail();
    } else {
        text += "no subtask executor\n";
    }
    return text;
}
