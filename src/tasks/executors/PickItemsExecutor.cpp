#include "tasks/executors/PickItemsExecutor.h"

#include "HexWorld.h"
#include "creatures/HexCreature.h"
#include "items/HexItem.h"
#include "items/HexItemReachabilityCalculator.h"
#include "tasks/ItemGrabber.h"
#include "tasks/task_types/HexPickItemTask.h"

#include <algorithm>

namespace {

constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

} // namespace

int32_t PickItemsExecutor::getMissingCount(const HexPickItemTask* task, const HexCreature* creature) const {
    return missingCount(world, *task, creature);
}

int32_t PickItemsExecutor::missingCount(HexWorld* world, const HexPickItemTask& task, const HexCreature* creature) {
    if (task.wantedCount <= 0) return -1;
    const auto inventory = static_cast<uint64_t>(creature->getProperty(HexCreature::INVENTORY_ID, EFFECTIVE));
    const int64_t held =
        HexItemReachabilityCalculator::countItemListOnContainer(world, inventory, {task.wantedItemTypeId});
    return static_cast<int32_t>(std::max<int64_t>(0, task.wantedCount - held));
}

int32_t PickItemsExecutor::unitWeight(const HexItem* item) {
    return item->getProperty(HexItem::WEIGHT) / std::max(1, item->getProperty(HexItem::CURRENT_STACK_SIZE));
}

bool PickItemsExecutor::hasLoadRoom(const HexCreature* creature, int32_t unitWeight) {
    const int32_t blocked = creature->getProperty(HexCreature::BLOCKED_STAMINA, EFFECTIVE);
    const int32_t maxStamina = creature->getProperty(HexCreature::MAX_STAMINA, EFFECTIVE);
    return unitWeight + blocked <= maxStamina;
}

bool PickItemsExecutor::hasPlace(HexWorld* world, const HexCreature* creature, const HexItem* item) {
    const auto inventory = static_cast<uint64_t>(creature->getProperty(HexCreature::INVENTORY_ID, EFFECTIVE));
    const auto slotType = static_cast<HexItem::SlotType>(item->getProperty(HexItem::SLOT_TYPE));
    return ItemGrabber::getGrabTargetContainer(inventory, slotType, world).first != 0;
}

bool PickItemsExecutor::canCarry(HexWorld* world, const HexCreature* creature, const HexPickItemTask& task) {
    if (missingCount(world, task, creature) == 0) return true;
    const HexItem* item = world->getItem(task.itemId);
    return hasLoadRoom(creature, unitWeight(item)) && hasPlace(world, creature, item);
}

void PickItemsExecutor::holdCarriedUnits(const HexPickItemTask& task) const {
    if (task.wantedCount <= 0) return;
    HexItemReachabilityCalculator::iterateContainer(world, getInventoryId(), [&](HexItem* carried) {
        if (static_cast<uint64_t>(carried->getProperty(HexItem::TYPE)) == task.wantedItemTypeId) {
            claimItem(carried->getId(), &task);
        }
        return false;
    });
}

void PickItemsExecutor::updateState() {
    HexPickItemTask* task = getTaskAs<HexPickItemTask>();
    if (task == nullptr) {
        resultCallback(taskId, TASK_FAILED);
        return;
    }
    const HexCreature* creature = getCreature();
    const HexItem* item = world->getItem(task->itemId);
    const int32_t missing = getMissingCount(task, creature);
    if (!taskFinished && missing == 0) {
        clearItemClaim(task->itemId, task);
        finish(TASK_COMPLETED);
    }
    if (taskFinished) {
        if (taskResult == TASK_COMPLETED) holdCarriedUnits(*task);
        report();
        return;
    }
    if (item->getProperty(HexItem::VALID) != 1) {
        finish(TASK_FAILED);
        report();
        return;
    }

    const auto [onTile, tile] = HexItemReachabilityCalculator::getItemTile(world, item);
    const auto slotType = static_cast<HexItem::SlotType>(item->getProperty(HexItem::SLOT_TYPE));
    const bool placeFound = hasPlace(world, creature, item);
    const int32_t stack = item->getProperty(HexItem::CURRENT_STACK_SIZE);
    const int32_t weight = unitWeight(item);
    const int32_t blocked = creature->getProperty(HexCreature::BLOCKED_STAMINA, EFFECTIVE);
    const int32_t maxStamina = creature->getProperty(HexCreature::MAX_STAMINA, EFFECTIVE);
    const bool claimed = claimItem(task->itemId, task);
    if (!onTile || !hasLoadRoom(creature, weight) || !placeFound || !claimed) {
        finish(TASK_FAILED);
        report();
        return;
    }
    if (!HexItemReachabilityCalculator::isItemReachable(world, creature, task->itemId)) {
        walkTo(tile);
        return;
    }

    int32_t amount = missing > 0 ? std::min(task->amount, missing) : task->amount;
    if (weight > 0 && static_cast<int64_t>(amount) * weight + blocked > maxStamina) {
        amount = (maxStamina - blocked) / weight;
    }
    bool requested = true;
    if (task->targetContainerId != 0) {
        if (slotType == HexItem::TWO_HANDS_SLOT) {
            ItemGrabber::freeHandForTwoHandedItem(creature, task->targetContainerId, task->targetSlot, world);
        }
        ItemGrabber::requestMoveToSlot(creature, item, amount, {task->targetContainerId, task->targetSlot});
    } else {
        requested = ItemGrabber::grabItem(creature, item, amount, world);
    }
    if (requested) {
        finish(TASK_COMPLETED);
        // What stays of the stack is free for others.
        if (amount < stack) clearItemClaim(task->itemId, task);
    } else if (amount == 0) {
        finish(TASK_FAILED);
    }
    rerun();
}
