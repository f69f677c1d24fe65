/*
 * Stores an ability type and a fixed tile for a job on the terrain; the description combines the
 * ability's current library name with the stored position, without asking the world.
 */
#include "tasks/task_types/HexUseAbilityTypeOnTerrainTask.h"

#include "tasks/task_types/HexTaskDescription.h"

HexUseAbilityTypeOnTerrainTask::HexUseAbilityTypeOnTerrainTask(uint64_t taskClass, uint64_t cityId,
                                                               uint64_t abilityTypeId, HexCoord targetPos,
                                                               HexWorld* world)
    : HexTask(USE_ABILITY_TYPE_ON_TERRAIN, taskClass, cityId, world), abilityTypeId(abilityTypeId),
      targetPos(targetPos) {}

std::string HexUseAbilityTypeOnTerrainTask::getDescription() const {
    return "Use ability " + HexTaskDescription::abilityName(abilityTypeId) + " at " + targetPos.toStr();
}
