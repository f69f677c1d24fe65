/*
 * Walks a creature until the target tile is within reach, then requests the tile's use and records
 * completion without waiting for an outcome; the rerun brings the update that reports it.
 */
#include "tasks/executors/UseTileExecutor.h"

#include "HexWorld.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "geometry/HexFace.h"
#include "tasks/task_types/HexUseTileTask.h"
#include "terrain/HexTerrainReachabilityCalculator.h"

void UseTileExecutor::updateState() {
    const HexUseTileTask* task = taskToWorkOn<HexUseTileTask>();
    if (task == nullptr) return;
    if (!HexTerrainReachabilityCalculator::isPosReachableToCreature(getCreature(), task->targetPos,
                                                                      world->getTerrain())) {
        walkTo(task->targetPos);
        return;
    }
    EventHandler::addEvent(HexEvent::makeTileUseRequestEvent(task->targetPos, HexFace::FACE_TOP, creatureId));
    finish(TASK_COMPLETED);
    rerun();
}
