// Carries out a free-inventory task: when the creature's load plus the weight
// the task must make room for exceeds what it can carry, it queues stock
// tasks for carried items (loose items first, then containers) on the
// creature's own task queue until their weight covers the surplus. It plans
// only and reports TASK_COMPLETED at once from start. Built by the executor
// maker.
// Main thread only.
#pragma once

#include "tasks/TaskExecutor.h"

#include <cstdint>

class FreeInventoryExecutor : public TaskExecutor {
public:
    using TaskExecutor::TaskExecutor;

    void start() override;
    void stop() override {}

    // Queues stock tasks for items of the inventory's own slots until their
    // weight covers the surplus; each item at most once.
    void freeStamina(int32_t surplus);
    // A stock task for the whole stack of the item in the creature's city,
    // handed to the task manager and queued for the creature.
    void createStockTask(uint64_t itemId, int32_t amount);
};
