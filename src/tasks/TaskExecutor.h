// Drives one creature through one task and tells its owner how it ended. The
// base of every executor; the executor maker builds the right one for a
// task's type. A plain TaskExecutor (what a task without a kind gets) does
// nothing and never reports.
//
// The reporting contract, which every executor and owner keeps:
// - an executor reports by calling the result callback with its task id and
//   TASK_COMPLETED or TASK_FAILED; one that gives up first sends
//   TASK_ABORT_REQUEST_EVENT for its task (in its abortTask);
// - the owner never destroys the executor inside the callback: it ignores a
//   report for a task it does not execute and otherwise schedules its
//   finishing step for the next tick, replacing one already pending, so the
//   last report before that tick decides;
// - an executor's destructor releases its mover, sub-executor and event
//   subscriptions, so nothing of it runs afterwards.
//
// Owners: the task-executing behaviours and the multi-task executor.
// Main thread only.
#pragma once

#include "kinds/TaskKinds.h"

#include <cstdint>
#include <functional>
#include <string>

class HexWorld;

class TaskExecutor : public TaskKinds {
public:
    // The task results (TaskResult) come from TaskKinds (kinds/TaskKinds.h), which events and data files
    // include without this class; they are reached under this class's name as before (TaskExecutor::...).
    using ResultCallback = std::function<void(uint64_t taskId, TaskResult result)>;

    TaskExecutor(uint64_t taskId, uint64_t creatureId, uint64_t cityId, HexWorld* world, ResultCallback resultCallback);
    virtual ~TaskExecutor();
    TaskExecutor(const TaskExecutor&) = delete;
    TaskExecutor& operator=(const TaskExecutor&) = delete;

    // Begin or resume, and pause, the work; owners may alternate them freely.
    virtual void start();
    virtual void stop();
    // The executor's class name, then "task: " with the task id and its
    // description; subclasses append their own lines.
    virtual std::string getDebugDetail() const;

    uint64_t getTaskId() const { return taskId; }
    uint64_t getCreatureId() const { return creatureId; }
    uint64_t getCityId() const { return cityId; }

protected:
    uint64_t taskId;               // the task to execute, an id in the world's task manager
    uint64_t creatureId;           // the creature that does the work
    uint64_t cityId;               // the city the task runs for; 0 for a creature's own task
    HexWorld* world;               // not owned
    ResultCallback resultCallback; // the owner's report function; always set
};

// "TASK_WAITING" .. "TASK_FAILED"; "UNKNOWN" for any other value.
std::string to_string(TaskExecutor::TaskResult result);
