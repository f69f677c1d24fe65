/*
 * Uses a carried item on a tile, walking the creature there first. Each update settles anew which
 * item is meant, so in any-of-type mode it need not be the same one throughout the walk.
 */
#include "tasks/executors/UseItemOnTerrainExecutor.h"

#include "HexWorld.h"
#include "abilities/HexAbility.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "geometry/HexFace.h"
#include "items/HexItem.h"
#include "items/HexItemReachabilityCalculator.h"
#include "tasks/task_types/HexUseItemOnTerrainTask.h"
#include "terrain/HexTerrainReachabilityCalculator.h"

void UseItemOnTerrainExecutor::updateState() {
    const HexUseItemOnTerrainTask* task = taskToWorkOn<HexUseItemOnTerrainTask>();
    if (task == nullptr) return;
    const uint64_t itemId =
        task->useAnyOfType
            ? HexItemReachabilityCalculator::getItemOfTypeOnContainer(world, getInventoryId(), task->itemTypeId)
            : task->itemId;
    const HexItem* item = world->getItem(itemId);
    // The item must already be in the creature's possession: there is no walk to fetch it, and
    // losing it on the way to the tile fails the task at the next update.
    if (!claimItem(itemId, task) || !isCarried(item)) {
        resultCallback(taskId, TASK_FAILED);
        return;
    }
    if (!HexTerrainReachabilityCalculator::isPosReachableToCreature(getCreature(), task->targetPos,
                                                                      world->getTerrain())) {
        walkTo(task->targetPos);
        return;
    }
    useItemOnTile(item, task->targetPos);
    finish(TASK_COMPLETED);
    rerun();
}

// Returns after the first match, so an item with several ground-targeted abilities sends one
// request. The caller records completion whether or not a request was sent.
void UseItemOnTerrainExecutor::useItemOnTile(const HexItem* item, const HexCoord& pos) {
    for (const uint64_t abilityId : item->getAbilities()) {
        if (world->getAbility(abilityId)->getTargetType() == HexAbility::TARGET_GROUND) {
            EventHandler::addEvent(
                HexEvent::makeAbilityUseRequestEvent(creatureId, abilityId, pos, HexFace::FACE_TOP, 0));
            return;
        }
    }
}
