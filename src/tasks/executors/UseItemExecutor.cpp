/*
 * Walks a creature to an item if need be and then requests its use. Since taskToWorkOn comes first
 * in an update, an item used up by the request does not turn the recorded completion into a
 * failure.
 */
#include "tasks/executors/UseItemExecutor.h"

#include "HexWorld.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "items/HexItem.h"
#include "items/HexItemReachabilityCalculator.h"
#include "tasks/task_types/HexUseItemTask.h"

void UseItemExecutor::updateState() {
    const HexUseItemTask* task = taskToWorkOn<HexUseItemTask>();
    if (task == nullptr) return;
    if (world->getItem(task->itemId)->getProperty(HexItem::VALID) == 0) {
        resultCallback(taskId, TASK_FAILED);
        return;
    }
    if (!HexItemReachabilityCalculator::isItemReachable(world, getCreature(), task->itemId)) {
        const auto [onTile, tile] = HexItemReachabilityCalculator::getItemTile(world, world->getItem(task->itemId));
        // The claim is made only for an item that must be walked to and lies on a tile; one
        // already within reach is used without it.
        if (!onTile || !claimItem(task->itemId, task)) {
            resultCallback(taskId, TASK_FAILED);
        } else {
            walkTo(tile);
        }
        return;
    }
    EventHandler::addEvent(HexEvent::makeItemUseRequestEvent(task->itemId, creatureId));
    finish(TASK_COMPLETED);
    rerun();
}
