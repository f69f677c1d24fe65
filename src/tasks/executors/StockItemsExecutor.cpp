/*
 * Brings a carried item to the place its task names and puts it into a container or onto a tile
 * there. Each update settles the item, the claim and the target afresh, then walks, deposits,
 * drops or clears the way. The count in attempts links these updates: clearTheWay raises it to
 * move on to stronger measures, and updateState reads it to tell whether the executor has begun to
 * act. A failed walk first makes the task look for another tile.
 */
#include "tasks/executors/StockItemsExecutor.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "behavior/HexCreatureMover.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "items/HexItem.h"
#include "items/HexItemReachabilityCalculator.h"
#include "pathfinding/HexSuperPathFinder.h"
#include "random/HexRandom.h"
#include "tasks/ItemGrabber.h"
#include "tasks/task_types/HexStockItemTask.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTerrainReachabilityCalculator.h"
#include "terrain/HexTile.h"

#include <algorithm>

StockItemsExecutor::StockItemsExecutor(uint64_t taskId, uint64_t creatureId, uint64_t cityId, HexWorld* world,
                                       ResultCallback resultCallback)
    : OnLocationExecutor(taskId, creatureId, cityId, world, std::move(resultCallback)) {
    // The result can be ignored here, because updateState asks again and aborts when there is no
    // target.
    if (HexStockItemTask* task = getTaskAs<HexStockItemTask>()) {
        task->updateTarget(world);
    }
}

void StockItemsExecutor::retargetToCarriedItem(HexStockItemTask* task) {
    // The named item is kept as long as it is carried. If no other of its type is found either,
    // the task stays unchanged and goesOnWithCarriedItem ends the work.
    if (isCarried(world->getItem(task->getItemId()))) return;
    const uint64_t other =
        HexItemReachabilityCalculator::getItemOfTypeOnContainer(world, getInventoryId(), task->getItemTypeId());
    if (other != 0) task->retargetItem(other);
}

std::optional<HexCoord> StockItemsExecutor::getDropPos(const HexCoord& pos, const HexItem* item) const {
    HexTerrain* terrain = world->getTerrain();
    const bool standsForTile = item->getProperty(HexItem::TILE_ID) != 0;
    HexCoord level = pos;
    // Searches upward from the target level and takes the first that fits. An item with a TILE_ID
    // also needs the tile to be free, not just walkable.
    for (int32_t i = 0; i < DROP_LEVELS; ++i, level.z += 1) {
        if (terrain->isTileWalkable(level) && (!standsForTile || terrain->getTile(level).isFree())) {
            return level;
        }
    }
    return std::nullopt;
}

void StockItemsExecutor::updateState() {
    HexStockItemTask* task = getTaskAs<HexStockItemTask>();
    if (task == nullptr) {
        resultCallback(taskId, TASK_FAILED);
        return;
    }
    const HexCreature* creature = getCreature();
    if (task->isStockingCarriedOfType()) {
        retargetToCarriedItem(task);
    }
    const HexItem* item = world->getItem(task->getItemId());
    // Has to follow the retargeting, or the claim would go to an item the creature no longer
    // carries.
    const bool claimed = claimItem(task->getItemId(), task);
    if (!goesOnWithCarriedItem(claimed, item, attempts > 0)) return;
    if (!task->updateTarget(world)) {
        abortTask();
        return;
    }
    const HexCoord target = task->getTargetPos();
    if (!HexTerrainReachabilityCalculator::isPosReachableToCreature(creature, target, world->getTerrain())) {
        walkTo(target);
        return;
    }
    const int32_t amount = std::min(item->getProperty(HexItem::CURRENT_STACK_SIZE), task->getAmount());
    if (task->getTargetContainerId() != 0) {
        // A refused deposit leaves attempts as it is; the rerun below simply tries again.
        if (ItemGrabber::depositItem(creature, item, amount, task->getTargetContainerId(), world)) {
            finish(TASK_COMPLETED);
        }
    } else if (const std::optional<HexCoord> dropPos = getDropPos(target, item)) {
        ItemGrabber::dropItem(creature, item, amount, *dropPos, world);
        finish(TASK_COMPLETED);
    } else {
        clearTheWay(task, creature, item);
    }
    rerun();
}

void StockItemsExecutor::clearTheWay(const HexStockItemTask* task, const HexCreature* creature,
                                     const HexItem* item) {
    const HexCoord target = task->getTargetPos();
    if (item->getContainerId() != 0) {
        ItemGrabber::removeTileItemsFromPos(creature, target, true, true, world);
        if (attempts > STEP_ASIDE_ATTEMPTS) stepAside();
        attempts += 1;
    } else if (attempts > DROP_NEAR_ATTEMPTS) {
        // Three draws in axis order, the level included.
        const int32_t dq = HexRandom::getUniformInt(-1, 1);
        const int32_t dr = HexRandom::getUniformInt(-1, 1);
        const int32_t dz = HexRandom::getUniformInt(-1, 1);
        // This drop does not finish the task. Once the item has left the inventory, the next
        // update finds it missing with attempts above 0 and aborts, unless the task can switch to
        // another carried item of the type.
        ItemGrabber::dropItem(creature, item, task->getAmount(), creature->getPos() + HexCoord(dq, dr, dz), world);
        attempts += 1;
        if (attempts > STEP_ASIDE_ATTEMPTS) stepAside();
    } else {
        ItemGrabber::removeTileItemsFromPos(creature, target, false, true, world);
        attempts += 1;
    }
}

void StockItemsExecutor::stepAside() {
    if (const auto direction = HexSuperPathFinder::pickRandomAllowedDirection(world, creatureId)) {
        EventHandler::addEvent(HexEvent::makeCreatureMoveRequestEvent(creatureId, *direction));
    }
}

void StockItemsExecutor::endPath(bool reached) {
    HexStockItemTask* task = getTaskAs<HexStockItemTask>();
    if (reached || task == nullptr) {
        OnLocationExecutor::endPath(reached);
        return;
    }
    // Recorded here because the base version, which would abort on a failed walk, is bypassed when
    // another tile is tried.
    endPathTick = TickHandler::getInstance()->getTick();
    targetReached = false;
    if (mover->wasStuck()) {
        // Stuck on the way: another tile for this one choice, whatever it finds.
        task->chooseAnotherStockTile(world);
        rerun();
    } else if (task->discardStockTile(world)) {
        // No walk is started here: the next updateState reads the new target and walks to it.
        rerun();
    } else {
        OnLocationExecutor::endPath(false);
    }
}
