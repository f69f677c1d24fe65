/*
 * Brings a carried item to a tile and keeps trying until the tile accepts it. Each update settles
 * which item is meant, claims it, walks if the target is out of reach, and then either drops or
 * makes one clearing try. The count of tries drives the escalation and also decides whether losing
 * the item ends in an abort or a plain failure.
 */
#include "tasks/executors/DropItemsExecutor.h"

#include "HexWorld.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "items/HexItem.h"
#include "items/HexItemReachabilityCalculator.h"
#include "random/HexRandom.h"
#include "tasks/ItemGrabber.h"
#include "tasks/task_types/HexDropItemsTask.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTerrainReachabilityCalculator.h"
#include "terrain/HexTile.h"

DropItemsExecutor::DropItemsExecutor(uint64_t taskId, uint64_t creatureId, uint64_t cityId, HexWorld* world,
                                     ResultCallback resultCallback)
    : OnLocationExecutor(taskId, creatureId, cityId, world, std::move(resultCallback)) {
    if (const HexDropItemsTask* task = getTaskAs<HexDropItemsTask>()) {
        currentItemId = task->itemId;
        itemTypeId = static_cast<uint64_t>(world->getItem(currentItemId)->getProperty(HexItem::TYPE));
    }
}

void DropItemsExecutor::updateState() {
    HexDropItemsTask* task = getTaskAs<HexDropItemsTask>();
    if (task == nullptr) {
        resultCallback(taskId, TASK_FAILED);
        return;
    }
    HexCreature* creature = getCreature();
    // The substitute is picked before the claim, so the claim covers the item that will be
    // dropped. Without one the old id stays, and the carried check below ends the task.
    if (!isCarried(world->getItem(currentItemId))) {
        if (const uint64_t other =
                HexItemReachabilityCalculator::getItemOfTypeOnContainer(world, getInventoryId(), itemTypeId)) {
            currentItemId = other;
        }
    }
    const HexItem* item = world->getItem(currentItemId);
    const bool claimed = claimItem(currentItemId, task);
    if (!goesOnWithCarriedItem(claimed, item, attempts > 0)) return;
    HexTerrain* terrain = world->getTerrain();
    if (!HexTerrainReachabilityCalculator::isPosReachableToCreature(creature, task->targetPos, terrain)) {
        walkTo(task->targetPos);
        return;
    }
    // An item with a TILE_ID of 0 needs only a walkable target; one with a tile id also needs the
    // tile to be free.
    if (terrain->isTileWalkable(task->targetPos) &&
        (item->getProperty(HexItem::TILE_ID) == 0 || terrain->getTile(task->targetPos).isFree())) {
        ItemGrabber::dropItem(creature, item, task->amount, task->targetPos, world);
        finish(TASK_COMPLETED);
        rerun();
        return;
    }
    // Tested first, so an item with a container keeps clearing and never takes the step aside
    // below.
    if (item->getContainerId() != 0) {
        ItemGrabber::removeTileItemsFromPos(creature, task->targetPos, true, true, world);
    } else if (attempts > STEP_ASIDE_ATTEMPTS) {
        const auto direction = static_cast<HexCoord2d::HexDirection>(HexRandom::getUniformInt(0, 5));
        EventHandler::addEvent(HexEvent::makeCreatureMoveRequestEvent(creatureId, direction));
    } else {
        ItemGrabber::removeTileItemsFromPos(creature, task->targetPos, false, true, world);
    }
    attempts += 1;
    // Tries that start with attempts at 0 to 9 clear the tile, later ones step aside, and the try
    // that raises the count to 21 aborts.
    if (attempts > MAX_ATTEMPTS) {
        abortTask();
    }
    rerun();
}

void DropItemsExecutor::abortTask() {
    const HexDropItemsTask* task = getTaskAs<HexDropItemsTask>();
    // Only what the creature carries is put down; an item elsewhere stays.
    if (task != nullptr && isCarried(world->getItem(currentItemId))) {
        const HexCreature* creature = getCreature();
        ItemGrabber::dropItem(creature, world->getItem(currentItemId), task->amount, creature->getPos(), world);
    }
    sendAbort();
}
