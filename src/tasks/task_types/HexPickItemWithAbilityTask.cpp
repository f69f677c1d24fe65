/*
 * Records the ability type a tool must have, leaves the rest to HexTask, and looks the ability's
 * name up each time the description is asked for.
 */
#include "tasks/task_types/HexPickItemWithAbilityTask.h"

#include "tasks/task_types/HexTaskDescription.h"

HexPickItemWithAbilityTask::HexPickItemWithAbilityTask(uint64_t taskClass, uint64_t cityId, uint64_t abilityTypeId,
                                                       HexWorld* world)
    : HexTask(PICK_ITEM_WITH_ABILITY, taskClass, cityId, world), abilityTypeId(abilityTypeId) {}

std::string HexPickItemWithAbilityTask::getDescription() const {
    return "Pick item with " + HexTaskDescription::abilityName(abilityTypeId) + " ability";
}
