/*
 * Carries out picks and predicts them. updateState works through one pick: it counts what is
 * missing, tests the item, the place, the load and the claim, then walks or requests the units,
 * and a later update reports. canCarry and canHoldAll answer beforehand whether a creature could
 * do this, without claiming or moving anything. They repeat the rules of updateState for missing
 * units, weight and place, so a rule changed there has to change in the forecasts too.
 */
#include "tasks/executors/PickItemsExecutor.h"

#include "HexWorld.h"
#include "creatures/HexCreature.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"
#include "items/HexItemMovementHandler.h"
#include "items/HexItemReachabilityCalculator.h"
#include "tasks/ItemGrabber.h"
#include "tasks/task_types/HexPickItemTask.h"

#include <algorithm>
#include <map>

namespace {

constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;
// Containers nest only through items; the bound guards against a damaged save.
constexpr int MAX_CONTAINER_DEPTH = 64;

struct FreeSlot {
    const HexContainer* container;
    int32_t slot;
};

// The carried stacks' room per item type and the free slots of the tree, in
// the order the grab searches them: a container's own slots, then those of
// the containers lying in it.
void collectRoom(HexWorld* world, uint64_t containerId, int depth, std::map<uint64_t, int64_t>& stackRoom,
                 std::vector<FreeSlot>& freeSlots) {
    // Id 0, an item without a container of its own, ends a branch. The inventory itself is depth
    // 0.
    if (depth > MAX_CONTAINER_DEPTH || containerId == 0) return;
    const HexContainer* container = world->getContainerManager()->getContainer(containerId);
    for (int32_t slot = 0; slot < container->getNumSlots(); ++slot) {
        const uint64_t itemId = container->getItemOnSlot(slot);
        if (itemId == 0) {
            freeSlots.push_back({container, slot});
            continue;
        }
        const HexItem* item = world->getItem(itemId);
        const int32_t maxStack = item->getProperty(HexItem::MAX_STACK_SIZE);
        const int32_t room = maxStack - item->getProperty(HexItem::CURRENT_STACK_SIZE);
        // A stack of 7 with a maximum of 10 adds 3 to its type's room; items that do not stack add
        // nothing.
        if (maxStack > 1 && room > 0) {
            stackRoom[static_cast<uint64_t>(item->getProperty(HexItem::TYPE))] += room;
        }
    }
    // A second pass, because canHoldAll takes the first free slot that fits: recursing in the loop
    // above would put the slots of a bag in slot 0 ahead of the inventory's own slot 1.
    for (int32_t slot = 0; slot < container->getNumSlots(); ++slot) {
        const uint64_t itemId = container->getItemOnSlot(slot);
        if (itemId != 0) collectRoom(world, world->getItem(itemId)->getContainerId(), depth + 1, stackRoom, freeSlots);
    }
}

} // namespace

int32_t PickItemsExecutor::getMissingCount(const HexPickItemTask* task, const HexCreature* creature) const {
    return missingCount(world, *task, creature);
}

// With 5 wanted, 2 held gives 3 and 7 held gives 0. Callers take 0 as done and a positive value as
// a cap on the amount, so the -1 for no wanted count passes both tests.
int32_t PickItemsExecutor::missingCount(HexWorld* world, const HexPickItemTask& task, const HexCreature* creature) {
    if (task.wantedCount <= 0) return -1;
    const auto inventory = static_cast<uint64_t>(creature->getProperty(HexCreature::INVENTORY_ID, EFFECTIVE));
    const int64_t held =
        HexItemReachabilityCalculator::countItemListOnContainer(world, inventory, {task.wantedItemTypeId});
    return static_cast<int32_t>(std::max<int64_t>(0, task.wantedCount - held));
}

// WEIGHT covers the whole stack: 10 for 4 units gives 2, and 5 for 10 units gives 0, so callers
// must not divide by the result unchecked. The lower bound of 1 avoids dividing by an empty stack.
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

// A dry run on local copies: stack room, used slots and load change pick by pick while the world
// stays as it is. Each pick gets the first free slot that fits, and an earlier choice is not
// revised.
bool PickItemsExecutor::canHoldAll(HexWorld* world, const HexCreature* creature,
                                   const std::vector<const HexPickItemTask*>& picks, bool checkLoad) {
    HexItemMovementHandler* rules = world->getItemMovementHandler();
    if (world->getContainerManager() == nullptr || rules == nullptr) return true;
    std::map<uint64_t, int64_t> stackRoom;
    std::vector<FreeSlot> freeSlots;
    collectRoom(world, static_cast<uint64_t>(creature->getProperty(HexCreature::INVENTORY_ID, EFFECTIVE)), 0,
                stackRoom, freeSlots);
    std::vector<bool> used(freeSlots.size(), false);
    int64_t load = int64_t{creature->getProperty(HexCreature::MAX_STAMINA, EFFECTIVE)} -
                   creature->getProperty(HexCreature::BLOCKED_STAMINA, EFFECTIVE);
    for (size_t index = 0; index < picks.size(); ++index) {
        const HexPickItemTask& pick = *picks[index];
        const HexItem* item = world->getItem(pick.itemId);
        const int32_t missing = missingCount(world, pick, creature);
        if (missing == 0 || item->getProperty(HexItem::VALID) != 1) continue;
        int64_t units = std::min(pick.amount, item->getProperty(HexItem::CURRENT_STACK_SIZE));
        if (missing > 0) units = std::min<int64_t>(units, missing);
        const int64_t weight = unitWeight(item);
        if (checkLoad) {
            const bool last = index + 1 == picks.size();
            // With a load of 10 left, 3 units of weight 4 pass as the last pick, since one unit
            // fits, but fail earlier in the list, where all 12 must fit.
            if ((last ? weight : units * weight) > load) return false;
            load -= units * weight;
        }
        // The pick fails without a free slot for the item even when its units
        // would all join a carried stack (updateState asks for the place
        // first), so every pick needs one; only the units left over by the
        // merge take it.
        const auto slotType = static_cast<HexItem::SlotType>(item->getProperty(HexItem::SLOT_TYPE));
        size_t place = freeSlots.size();
        for (size_t at = 0; at < freeSlots.size() && place == freeSlots.size(); ++at) {
            const FreeSlot& free = freeSlots[at];
            if (!used[at] &&
                HexItemMovementHandler::verifySlotTypeConstraints(slotType, free.container->getSlotType(free.slot)) &&
                rules->verifyTwoHandedConstraints(free.container, free.slot, slotType)) {
                place = at;
            }
        }
        if (place == freeSlots.size()) return false;
        const auto type = static_cast<uint64_t>(item->getProperty(HexItem::TYPE));
        const int32_t maxStack = item->getProperty(HexItem::MAX_STACK_SIZE);
        if (maxStack > 1) {
            // For 8 units, a carried room of 3 and a maximum stack of 10, 3 units merge and 5 go
            // into the slot found above, which then offers room for 5 more to later picks. If all
            // units merge, the slot stays free for the next pick.
            const int64_t merged = std::min(units, stackRoom[type]);
            stackRoom[type] -= merged;
            units -= merged;
        }
        if (units <= 0) continue;
        used[place] = true;
        if (maxStack > 1) stackRoom[type] += std::max<int64_t>(0, maxStack - units);
    }
    return true;
}

void PickItemsExecutor::holdCarriedUnits(const HexPickItemTask& task) const {
    if (task.wantedCount <= 0) return;
    HexItemReachabilityCalculator::iterateContainer(world, getInventoryId(), [&](HexItem* carried) {
        if (static_cast<uint64_t>(carried->getProperty(HexItem::TYPE)) == task.wantedItemTypeId) {
            // The answer is not looked at: a stack held by another claim stays with that claim,
            // and the pick still reports success.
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
    // An earlier update may have claimed the item before walking. Nothing more will be taken from
    // it, so the claim is released, and the block below reports in this same update.
    if (!taskFinished && missing == 0) {
        clearItemClaim(task->itemId, task);
        finish(TASK_COMPLETED);
    }
    // Reached UPDATE_DELAY ticks after a request, which gives the units time to arrive before
    // holdCarriedUnits looks for them. It has to stand before the validity test, because an item
    // that was picked up whole may no longer exist as such, and that must not turn a success into
    // a failure.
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
    // Asked for before the walk, so that other claims in the city are refused while the creature
    // is on its way.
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
    // With a maximum of 100, 70 blocked and a unit weight of 8, 5 units would need 40 of the 30
    // left, so the amount becomes 3. hasLoadRoom has passed, so at least one unit remains;
    // weightless units skip the division.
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
        // The load cap leaves at least 1, so a zero comes from the task's own amount and a retry
        // would not change it. A refused grab of more than that stays unfinished and is tried
        // again after the rerun.
        finish(TASK_FAILED);
    }
    rerun();
}
