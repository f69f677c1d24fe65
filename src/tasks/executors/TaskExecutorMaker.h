// Builds the executor of a task from the task's kind. Called by the
// task-executing behaviours when their creature takes a task and by the
// multi-task executor for each subtask. The executor is returned unstarted;
// the caller owns it and keeps the reporting contract of TaskExecutor. A task
// without a kind (NO_TASK, or an id the task manager does not hold) gets a
// plain TaskExecutor, which never reports. It also tells whether a creature
// could begin a task at all, before it takes the task from its city's pool.
// Main thread only.
#pragma once

#include "tasks/TaskExecutor.h"

#include <cstdint>
#include <memory>

class TaskExecutorMaker {
public:
    TaskExecutorMaker() = delete;

    static std::unique_ptr<TaskExecutor> makeTaskExecutor(uint64_t taskId, uint64_t creatureId, uint64_t cityId,
                                                          HexWorld* world,
                                                          TaskExecutor::ResultCallback resultCallback);

    // False when the executor of the task (for a multi task, of its current
    // step) would give the task up at its first look for the creature's own
    // sake, whoever else could do it: so far a pick whose item the creature
    // has no place or no load left for (PickItemsExecutor::canCarry), and a
    // kill for a creature below half its health (KillCreaturesExecutor::
    // isFitToFight). For a
    // multi task also when the creature could not hold all of the picks still
    // ahead together (PickItemsExecutor::canHoldAll): a job that would fill
    // its hands before its last pick goes to a citizen who can carry it all.
    // The load is not asked of a job that frees room first (a crafting job's
    // first step). True for every other task, and for an id the task manager
    // does not hold.
    static bool canBegin(uint64_t taskId, uint64_t creatureId, HexWorld* world);
};
