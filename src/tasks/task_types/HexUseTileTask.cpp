/*
 * Adds a target position to the base task and builds the description from it on each call, storing
 * no text.
 */
#include "tasks/task_types/HexUseTileTask.h"

#include "tasks/task_types/HexTaskDescription.h"

HexUseTileTask::HexUseTileTask(uint64_t taskClass, uint64_t cityId, HexCoord targetPos, HexWorld* world)
    : HexTask(USE_TILE, taskClass, cityId, world), targetPos(targetPos) {}

std::string HexUseTileTask::getDescription() const {
    return "Use " + HexTaskDescription::tileName(world, targetPos) + " tile at " + targetPos.toStr();
}
