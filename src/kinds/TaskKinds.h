// How a task stands or ended. TaskExecutor keeps it under its old name
// (TaskExecutor::TaskResult, TaskExecutor::TASK_COMPLETED); it lives here, in a
// header of its own, so that events can name it without knowing tasks. The
// numbers travel in events and saved games; never renumber them.
#pragma once

#include <cstdint>

struct TaskKinds {
    // Carried in TASK_FINISHED_EVENT and kept by the task log.
    enum TaskResult : uint32_t {
        TASK_WAITING = 0,   // not taken by a creature yet
        TASK_ONGOING = 1,   // being executed
        TASK_COMPLETED = 2, // done
        TASK_FAILED = 3,    // given up, aborted or erased unfinished
    };
};
