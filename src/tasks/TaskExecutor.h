// Runs one task for a creature. For now this header holds only the outcome
// enumeration carried by TASK_FINISHED_EVENT.
#pragma once

#include <cstdint>

class TaskExecutor {
public:
    enum TaskResult : uint32_t {
        TASK_WAITING = 0,
        TASK_ONGOING = 1,
        TASK_COMPLETED = 2,
        TASK_FAILED = 3,
    };
};
