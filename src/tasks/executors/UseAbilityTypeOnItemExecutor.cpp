/*
 * Brings a creature within reach of an item and requests the use of an ability on it. The ability
 * id is stored by the lookup at construction and at start. An update finds the item's tile, claims
 * the item, and then reports, fails, walks or sends the request.
 */
#include "tasks/executors/UseAbilityTypeOnItemExecutor.h"

#include "HexWorld.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "geometry/HexFace.h"
#include "items/HexItem.h"
#include "items/HexItemReachabilityCalculator.h"
#include "tasks/task_types/HexUseAbilityTypeOnItemTask.h"

UseAbilityTypeOnItemExecutor::UseAbilityTypeOnItemExecutor(uint64_t taskId, uint64_t creatureId, uint64_t cityId,
                                                           HexWorld* world, ResultCallback resultCallback)
    : OnLocationExecutor(taskId, creatureId, cityId, world, std::move(resultCallback)) {
    findTargetAbilityId();
}

void UseAbilityTypeOnItemExecutor::start() {
    findTargetAbilityId();
    OnLocationExecutor::start();
}

uint64_t UseAbilityTypeOnItemExecutor::findTargetAbilityId() {
    targetAbilityId = findTaskAbility<HexUseAbilityTypeOnItemTask>();
    return targetAbilityId;
}

void UseAbilityTypeOnItemExecutor::updateState() {
    const HexUseAbilityTypeOnItemTask* task = getTaskAs<HexUseAbilityTypeOnItemTask>();
    if (task == nullptr) {
        resultCallback(taskId, TASK_FAILED);
        return;
    }
    const HexItem* item = world->getItem(task->itemId);
    bool onTile = false;
    HexCoord tile;
    // Once a result is recorded the item is no longer examined. If the ability destroys the item,
    // the next update still reports TASK_COMPLETED instead of failing over an invalid item.
    if (!taskFinished) {
        if (item->getProperty(HexItem::VALID) == 1) {
            std::tie(onTile, tile) = HexItemReachabilityCalculator::getItemTile(world, item);
        } else {
            finish(TASK_FAILED);
        }
    }
    const bool claimed = claimItem(task->itemId, task);
    // Also taken when the item was just found invalid above, so that failure is reported in the
    // same update. A lookup that found no ability ends here too, before its id of 0 could be sent.
    if (taskFinished) {
        report();
        return;
    }
    if (!onTile || !claimed) {
        resultCallback(taskId, TASK_FAILED);
        return;
    }
    if (!HexItemReachabilityCalculator::isItemReachable(world, getCreature(), task->itemId)) {
        walkTo(tile);
        return;
    }
    useAbilityOnItem(task->itemId);
    finish(TASK_COMPLETED);
    rerun();
}

// The item id in the last argument names the target; the position is just a default HexCoord.
void UseAbilityTypeOnItemExecutor::useAbilityOnItem(uint64_t itemId) {
    EventHandler::addEvent(
        HexEvent::makeAbilityUseRequestEvent(creatureId, targetAbilityId, HexCoord(), HexFace::FACE_TOP, itemId));
}
