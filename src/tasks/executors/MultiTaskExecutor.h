// Carries out a multi task: runs its subtasks one after another, each with
// the executor the maker builds for its kind. Toward each sub-executor it is
// the owner (it finishes a subtask one tick after its report, posting
// TASK_FINISHED_EVENT for it, and treats an abort request for the current
// subtask as a failed report); toward its own owner it is an ordinary
// executor. It reports TASK_COMPLETED when the queue runs empty, and at the
// first failed subtask of a dependent multi task asks for its own abort and
// reports TASK_FAILED. No assignment or start is announced for subtasks.
// Built by the executor maker.
// Main thread only.
#pragma once

#include "tasks/TaskExecutor.h"

#include <cstdint>
#include <memory>
#include <string>

class EventSubscription;
class HexEvent;
class HexMultiTask;

class MultiTaskExecutor : public TaskExecutor {
public:
    // Builds the first subtask's executor at once (not started), or reports
    // TASK_COMPLETED from here when no subtask is left.
    MultiTaskExecutor(uint64_t taskId, uint64_t creatureId, uint64_t cityId, HexWorld* world,
                      ResultCallback resultCallback);
    ~MultiTaskExecutor() override;

    void start() override;
    void stop() override;
    std::string getDebugDetail() const override;

    // Builds the current subtask's executor, or reports TASK_COMPLETED when none is left.
    void setupNewTask();
    // The sub-executors' report callback: the subtask is finished one tick later.
    void taskFinished(uint64_t subtaskId, TaskResult result);
    void processTaskAbortedEvent(HexEvent* event);
    void processFinishTaskTickEvent(uint64_t subtaskId, TaskResult result);
    // Asks for the multi task's abort and reports TASK_FAILED.
    void abortTask();

    bool isActive() const { return active; }
    TaskExecutor* getSubtaskExecutor() const { return subtaskExecutor.get(); }

private:
    // The multi task; null when the task manager no longer holds it.
    HexMultiTask* getMultiTask() const;

    bool active = false;                                   // set by start, cleared by stop
    std::unique_ptr<TaskExecutor> subtaskExecutor;         // the current subtask's executor
    std::unique_ptr<EventSubscription> finishSubscription; // the pending finishing step of a subtask
    std::unique_ptr<EventSubscription> abortSubscription;  // the abort requests of the current subtask
    uint32_t subtaskFinishTick = 0; // tick for which the last finishing step was scheduled
    uint32_t subtaskStartTick = 0;  // tick at which the current subtask's executor was built
};
