/*
 * Holds the weight to make room for and puts it into the task's text: 30 gives "Free 30 stamina".
 */
#include "tasks/task_types/HexFreeInventoryTask.h"

HexFreeInventoryTask::HexFreeInventoryTask(uint64_t taskClass, uint64_t cityId, int32_t staminaToFree,
                                           HexWorld* world)
    : HexTask(FREE_INVENTORY, taskClass, cityId, world), staminaToFree(staminaToFree) {}

std::string HexFreeInventoryTask::getDescription() const {
    return "Free " + std::to_string(staminaToFree) + " stamina";
}
