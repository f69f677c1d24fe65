// The loadout check of BehaviorManageLoadout: one pass over the creature's
// inventory that queues at most one task (equip from stock, stock, drop) and
// may move one item into a bag, appending what it decided to the check log.
#include "behavior/behaviors/BehaviorManageLoadout.h"

#include "HexWorld.h"
#include "behavior/jobs/HexLoadoutLibrary.h"
#include "cities/HexCity.h"
#include "cities/HexCityManager.h"
#include "cities/HexCityStockManager.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "geometry/HexCoord.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "items/HexItemListLibrary.h"
#include "items/HexItemMovementHandler.h"
#include "random/HexRandom.h"
#include "tasks/HexTaskItemClaimManager.h"
#include "tasks/HexTaskManager.h"
#include "tasks/ItemGrabber.h"
#include "tasks/task_types/HexDropItemsTask.h"
#include "tasks/task_types/HexMultiTask.h"
#include "tasks/task_types/HexPickItemTask.h"
#include "tasks/task_types/HexStockItemTask.h"

#include <algorithm>

namespace {

// Containers nest only a few deep; a circle of containers must not recurse for ever.
constexpr int MAX_CONTAINER_DEPTH = 16;

// The property comes back as a plain number; the cast gives the unsigned id used by the lists and
// the library.
uint64_t typeOf(const HexItem* item) { return static_cast<uint64_t>(item->getProperty(HexItem::TYPE)); }

// Reads the slot type from the library by type id, so it also serves candidates of which no item
// has been chosen yet.
HexItem::SlotType slotTypeOf(uint64_t itemTypeId) {
    return static_cast<HexItem::SlotType>(
        HexItemLibrary::getInstance()->getItemTypeProperties(itemTypeId)[HexItem::SLOT_TYPE]);
}

// The item type's first place in the entry's ordered list; -1 when absent.
long positionInList(uint64_t itemListId, uint64_t itemTypeId) {
    const std::vector<uint64_t>& ordered = HexItemListLibrary::getInstance()->getItemOrderedList(itemListId);
    auto found = std::find(ordered.begin(), ordered.end(), itemTypeId);
    // Place 0 is the most preferred one, so absence needs a value below it; callers must rule out
    // -1 before they compare places.
    return found == ordered.end() ? -1 : static_cast<long>(found - ordered.begin());
}

// The city's stock manager; null for no city, or a city that keeps no stock.
HexCityStockManager* stockOf(HexWorld* world, uint64_t cityId) {
    if (cityId == 0 || world->getCityManager() == nullptr) {
        return nullptr;
    }
    return world->getCityManager()->getCity(cityId)->getStockManager();
}

} // namespace

// Runs its stages in order and stops at the first that leaves a task in ownTaskId: fill the slots
// from stock, put items away, refill an empty inventory entry. The slots are taken from a random
// start and wrap round: with 10 slots and start 7 the order is 7, 8, 9, then 0 to 6, so slot 0 has
// no lasting precedence.
void BehaviorManageLoadout::verifyItemsOnContainer(uint64_t containerId) {
    if (ownTaskId != 0) {
        checkLog += "  skipped: still on task " + std::to_string(ownTaskId) + "\n";
        return;
    }
    const HexContainer* inventory = world->getContainerManager()->getContainer(containerId);
    const auto slots = static_cast<uint32_t>(inventory->getNumSlots());
    const uint32_t start = HexRandom::getUniformUint(0, slots - 1);
    // The loop runs one step beyond the last slot. That step examines no slot, but the test at its
    // top notices a task made for the last one; without it, such a task would be logged below as
    // stocking.
    for (uint32_t step = 0; step <= slots; ++step) {
        if (ownTaskId != 0) {
            checkLog += "  equip slots: task " + std::to_string(ownTaskId) + "\n";
            return;
        }
        if (step < slots) {
            verifyItemsToEquipFromStock(*inventory, static_cast<int32_t>((start + step) % slots), false);
        }
    }

    // A mere move into a bag sets no task, so after one the check still goes on to the refill.
    verifyItemsToStock(containerId, true);
    if (ownTaskId != 0) {
        checkLog += "  stocking: task " + std::to_string(ownTaskId) + "\n";
        return;
    }

    if (freeBagContainer == 0) {
        checkLog += "  inventory refill: no free slot in a bag\n";
        return;
    }
    const auto& entries = HexLoadoutLibrary::getInstance()->getLoadoutDef(loadoutId).entries;
    // entryCounts runs parallel to the loadout's entries; the second bound keeps the index inside
    // it should it be the shorter one.
    for (size_t index = 0; index < entries.size() && index < entryCounts.size(); ++index) {
        if (entries[index].type == HexLoadoutLibrary::INVENTORY && entryCounts[index] == 0) {
            checkLog += "  inventory refill, " +
                        HexItemListLibrary::getInstance()->getItemListName(entries[index].itemListId) +
                        " is empty:\n";
            const HexContainer* bag = world->getContainerManager()->getContainer(freeBagContainer);
            // The call is given the bag slot, not the entry, so it tries every type the loadout
            // lists for that kind of slot until one yields a task. A second empty entry would only
            // repeat the same search, hence the return after the first.
            verifyItemsToEquipFromStock(*bag, freeBagSlot, true);
            return;
        }
    }
    checkLog += "  inventory refill: no inventory entry is empty\n";
}

// ---------------------------------------------------------------- equip from stock

void BehaviorManageLoadout::verifyItemsToEquipFromStock(const HexContainer& container, int32_t slot, bool log) {
    if (cityId == 0) {
        return;
    }
    const uint64_t itemOnSlot = container.getItemOnSlot(slot);
    const uint64_t typeOnSlot = itemOnSlot != 0 ? typeOf(world->getItem(itemOnSlot)) : 0;
    const HexLoadoutLibrary::LoadoutDef& def = HexLoadoutLibrary::getInstance()->getLoadoutDef(loadoutId);
    // Candidates are listed by kind of slot. A slot type without a row is left alone, whatever it
    // holds.
    auto row = def.slotsItems.find(container.getSlotType(slot));
    if (row == def.slotsItems.end()) {
        return;
    }
    // A copy: the task made below must not pull the list from under the loop.
    const std::vector<uint64_t> candidates = row->second;
    // Candidates are tried in the order of the row, and the first to yield a task ends the loop
    // through the test at its top. One that fails only leaves a reason, so the next gets its turn.
    for (uint64_t candidate : candidates) {
        if (ownTaskId != 0) {
            break;
        }
        std::string reason;
        const int need = getCountToEquipItemTypeFromStock(candidate, typeOnSlot, container, slot, reason);
        if (need > 0) {
            // A positive need does not promise a usable item, as those in stock may be claimed or
            // blacklisted; 0 means that none passed.
            const uint64_t itemId = getTargetEquipItemFromStock(candidate);
            if (itemId == 0) {
                reason = "need " + std::to_string(need) + ", no unclaimed and not blacklisted item in stock";
            } else if (!hasCapacityForItem(itemId)) {
                reason = "need " + std::to_string(need) + ", no capacity for item " + std::to_string(itemId);
            } else {
                createEquipFromStockTask(itemId, need, itemOnSlot, container, slot);
                reason = "need " + std::to_string(need) + ", picking item " + std::to_string(itemId);
            }
        }
        if (log) {
            checkLog += "    " + HexItemLibrary::getInstance()->getItemName(candidate) + ": " + reason + "\n";
        }
    }
}

// Returns the units to fetch, or 0 with the first failed test named in reason. On a positive
// result reason is left untouched, and the caller fills it once it knows whether an item was
// found. typeOnSlot is 0 for an empty slot, which passes the priority test at once.
int BehaviorManageLoadout::getCountToEquipItemTypeFromStock(uint64_t itemTypeId, uint64_t typeOnSlot,
                                                            const HexContainer& container, int32_t slot,
                                                            std::string& reason) {
    if (!hasItemTypeHigherPriorityToEquip(itemTypeId, typeOnSlot)) {
        reason = "no priority over the item on the slot";
        return 0;
    }
    const HexCityStockManager* stock = stockOf(world, cityId);
    if (stock == nullptr || stock->getCurrentStock(itemTypeId) <= 0) {
        reason = "none in stock";
        return 0;
    }
    if (!checkItemHandConstraints(itemTypeId, typeOnSlot, container, slot)) {
        reason = "hand constraints";
        return 0;
    }
    if (isRepeatItem(itemTypeId, container, slot)) {
        reason = "already on the container";
        return 0;
    }
    const int need = getItemNeedCount(itemTypeId, container, slot);
    if (need <= 0) {
        reason = "not needed";
    }
    return need;
}

// Tells whether type a should displace type b. A smaller place is better: in a list of sword, axe,
// club the sword at 0 beats the club at 2. If one list puts a first and another puts b first,
// neither ranks higher, so the two cannot keep displacing each other. Equal types and types with
// no such list in common give false too, while b as 0 means nothing to displace and gives true.
bool BehaviorManageLoadout::hasItemTypeHigherPriorityToEquip(uint64_t a, uint64_t b) const {
    if (b == 0) {
        return true;
    }
    const auto& entries = HexLoadoutLibrary::getInstance()->getLoadoutDef(loadoutId).entries;
    bool aRanksHigher = false;
    bool bRanksHigher = false;
    // Only entries of one item, which list their types from most to least preferred, rank types.
    for (const HexLoadoutLibrary::LoadoutEntry& entry : entries) {
        if (entry.count != 1) {
            continue;
        }
        const long aAt = positionInList(entry.itemListId, a);
        const long bAt = positionInList(entry.itemListId, b);
        if (aAt < 0 || bAt < 0) {
            continue;
        }
        aRanksHigher = aRanksHigher || aAt < bAt;
        bRanksHigher = bRanksHigher || bAt < aAt;
    }
    return aRanksHigher && !bRanksHigher;
}

// Accepts a candidate for a hand slot either as the hands are now or after a replacement that can
// be carried out. Other slots pass untested. typeOnSlot must describe this same slot.
bool BehaviorManageLoadout::checkItemHandConstraints(uint64_t itemTypeId, uint64_t typeOnSlot,
                                                     const HexContainer& container, int32_t slot) {
    if (container.getSlotType(slot) != HexContainer::HAND_SLOT) {
        return true;
    }
    const HexItem::SlotType slotType = slotTypeOf(itemTypeId);
    if (world->getItemMovementHandler()->verifyTwoHandedConstraints(&container, slot, slotType)) {
        return true;
    }
    // A candidate that does not take both hands may still go in if this slot is occupied, since it
    // takes that item's place. On an empty slot nothing would give way, so the refusal stands.
    if (slotType != HexItem::TWO_HANDS_SLOT) {
        return typeOnSlot != 0;
    }
    // A two-handed candidate needs the other hand cleared. With -1 there is no hand to free;
    // otherwise the item in it must be replaceable and must have a free slot in an inner container
    // to go to.
    const int32_t otherHand = ItemGrabber::getHandToFreeForTwoHandedItem(container.getId(), slot, world);
    if (otherHand == -1) {
        return false;
    }
    const uint64_t otherItem = container.getItemOnSlot(otherHand);
    const uint64_t otherType = otherItem != 0 ? typeOf(world->getItem(otherItem)) : 0;
    if (!isOtherHandItemReplaceable(itemTypeId, otherType)) {
        return false;
    }
    return ItemGrabber::getInnerContainerFreeSlot(container.getId(), otherItem, world).first != 0;
}

// Two types compete only where they share a loadout entry. With own entries 0 and 2 and other
// entries 2 and 3 they meet in 2, so the candidate has to rank higher; without a common entry the
// other item may give way regardless.
bool BehaviorManageLoadout::isOtherHandItemReplaceable(uint64_t itemTypeId, uint64_t otherTypeId) const {
    const std::vector<int> own = isItemOnLoadout(itemTypeId, true);
    if (own.empty()) {
        return true;
    }
    const std::vector<int> other = isItemOnLoadout(otherTypeId, true);
    const bool shared = std::any_of(own.begin(), own.end(), [&other](int index) {
        return std::find(other.begin(), other.end(), index) != other.end();
    });
    return !shared || hasItemTypeHigherPriorityToEquip(itemTypeId, otherTypeId);
}

// Gives the largest need among the entries the type serves. With count 20 and pickAt 5, holding 4
// gives a need of 16 but holding 6 gives 0, so a small loss does not send the creature to the
// stock.
int BehaviorManageLoadout::getItemNeedCount(uint64_t itemTypeId, const HexContainer& container, int32_t slot) const {
    const uint64_t itemOnSlot = container.getItemOnSlot(slot);
    uint64_t typeOnSlot = 0;
    int stackOnSlot = 0;
    if (itemOnSlot != 0) {
        const HexItem* item = world->getItem(itemOnSlot);
        typeOnSlot = typeOf(item);
        stackOnSlot = item->getProperty(HexItem::CURRENT_STACK_SIZE);
    }
    const auto& entries = HexLoadoutLibrary::getInstance()->getLoadoutDef(loadoutId).entries;
    int need = 0;
    for (int index : isItemOnLoadout(itemTypeId, true)) {
        const HexLoadoutLibrary::LoadoutEntry& entry = entries[static_cast<size_t>(index)];
        const int held = entryCounts[static_cast<size_t>(index)];
        int missing = entry.count - held;
        // The item on the slot would be replaced: its units no longer count.
        if (typeOnSlot != 0 && HexItemListLibrary::getInstance()->getItemList(entry.itemListId).contains(typeOnSlot)) {
            // With count 20, 4 held and 3 of those on the slot, a replacement leaves 1, so 19 are
            // missing. An entry of one needs a single unit whatever the stack on the slot.
            missing = entry.count == 1 ? 1 : missing + stackOnSlot;
        }
        // The gate compares pickAt with the full held count, the slot's units included. For an
        // entry of count 1 with 1 held, a replacement is therefore wanted only if pickAt is at
        // least 1.
        need = std::max(need, entry.pickAt >= held ? missing : 0);
    }
    return need;
}

uint64_t BehaviorManageLoadout::getTargetEquipItemFromStock(uint64_t itemTypeId) {
    HexCityStockManager* stock = stockOf(world, cityId);
    if (stock == nullptr) {
        return 0;
    }
    // Looked up once for the type, so the filter opens containers only for items that have one.
    const bool typeHasContainer =
        HexItemLibrary::getInstance()->getItemTypeProperties(itemTypeId)[HexItem::CONTAINER_SIZE] != 0;
    const HexTaskItemClaimManager* claims = world->getTaskItemClaimManager();
    const auto filter = [this, typeHasContainer, claims](uint64_t itemId) {
        // A bag is fetched only empty: its content belongs to the stock.
        if (typeHasContainer) {
            const HexContainer* own = world->getContainerManager()->getContainer(world->getItem(itemId)->getContainerId());
            for (int32_t slot = 0; slot < own->getNumSlots(); ++slot) {
                if (own->getItemOnSlot(slot) != 0) {
                    return false;
                }
            }
        }
        // An item claimed in this city is spoken for by a task. Without a claim manager nothing
        // counts as claimed.
        return !isBlacklisted(itemId) && (claims == nullptr || claims->getItemClaim(itemId, cityId) == 0);
    };
    const std::vector<uint64_t> found = stock->getItemsInStock(itemTypeId, 1, filter).first;
    return found.empty() ? 0 : found.front();
}

// Wraps a pick task in a multitask, which becomes the behaviour's own task, while pickTaskId and
// pickItemId record the inner task and its item. itemOnSlot must be what the slot holds now, 0
// when empty.
void BehaviorManageLoadout::createEquipFromStockTask(uint64_t itemId, int need, uint64_t itemOnSlot,
                                                     const HexContainer& container, int32_t slot) {
    const HexItem* item = world->getItem(itemId);
    auto multi = std::make_unique<HexMultiTask>(0, cityId, world, false);
    // Items that do not stack are fetched singly: a need of 3 with a maximum stack of 1 gives an
    // amount of 1.
    const int32_t amount = item->getProperty(HexItem::MAX_STACK_SIZE) < 2 ? 1 : need;
    auto pick = std::make_unique<HexPickItemTask>(0, cityId, itemId, amount, world);
    // A replacement or a two-handed item is bound to this slot, because priority and hand
    // constraints were judged for it. Otherwise the pick task keeps its default target. The fields
    // must be set before the std::move below, which empties pick.
    if (itemOnSlot != 0 || item->getProperty(HexItem::SLOT_TYPE) == HexItem::TWO_HANDS_SLOT) {
        pick->targetContainerId = container.getId();
        pick->targetSlot = slot;
    }
    // The pick task is added first because the multitask refers to it by the id that addTask
    // returns.
    const uint64_t pickId = world->getTaskManager()->addTask(std::move(pick));
    multi->addTask(pickId);
    pickTaskId = pickId;
    pickItemId = itemId;
    // The multitask is the self task: its finish frees the behaviour.
    queueOwnTask(std::move(multi));
}

// ---------------------------------------------------------------- stock

void BehaviorManageLoadout::verifyItemsToStock(uint64_t containerId, bool top) {
    verifyItemsToStock(containerId, top, 0);
}

// Walks a container and, depth first, the containers inside it. Nested calls pass top as false,
// which affects both the lookup of entries and the verdict. Depths 0 to 16 are walked and 17
// returns, which ends a circle of containers.
void BehaviorManageLoadout::verifyItemsToStock(uint64_t containerId, bool top, int depth) {
    if (cityId == 0 || depth > MAX_CONTAINER_DEPTH) {
        return;
    }
    const HexContainer* container = world->getContainerManager()->getContainer(containerId);
    const auto slots = static_cast<uint32_t>(container->getNumSlots());
    const uint32_t start = HexRandom::getUniformUint(0, slots - 1);
    for (uint32_t step = 0; step < slots; ++step) {
        // Tested before each slot, because a nested call may have queued a task too. It also cuts
        // short the descent into a bag that has itself just been given a task.
        if (ownTaskId != 0) {
            return;
        }
        const uint64_t itemId = container->getItemOnSlot(static_cast<int32_t>((start + step) % slots));
        if (itemId == 0) {
            continue;
        }
        const HexItem* item = world->getItem(itemId);
        const std::vector<int> entries = isItemOnLoadout(typeOf(item), top);
        switch (verifyItemToStock(itemId, entries, *container, top)) {
        case STOCK:
            createStockItemTask(itemId, entries);
            break;
        case DROP:
            createDropItemTask(itemId, entries);
            break;
        case MOVE_TO_BAG:
            // A move ends the pass; with no bag to take the item (a bag is
            // never offered itself) the pass goes on as if it were kept, so
            // that a bag's own content is still looked at.
            if (transferToInnerContainer(itemId)) {
                return;
            }
            break;
        case MOVE_TO_BAG_AND_STOCK:
            // The result is not needed: the stock task is made whether or not a bag had room, and
            // it is given the item's id rather than a slot.
            transferToInnerContainer(itemId);
            createStockItemTask(itemId, entries);
            return;
        case KEEP:
            break;
        }
        if (const uint64_t inner = item->getContainerId()) {
            verifyItemsToStock(inner, false, depth + 1);
        }
    }
}

// Turns the item's loadout entries into a verdict without changing anything. entries holds indexes
// into the loadout's entries, looked up with the same top flag. The first test that applies
// decides, so their order matters.
BehaviorManageLoadout::StockVerdict BehaviorManageLoadout::verifyItemToStock(uint64_t itemId,
                                                                             const std::vector<int>& entries,
                                                                             const HexContainer& container, bool top) {
    // What a task holds (the seed a farmer carries to sow, say) is that
    // task's to use up: stocking or dropping it would only fail on the claim,
    // or, won, take the item from under the task.
    if (isHeldByTask(itemId)) {
        return KEEP;
    }
    // Comes before the plain blacklist test, which would answer KEEP. A count equal to
    // DROP_AFTER_FAILURES is not yet enough; one more is.
    auto listed = blacklist.find(itemId);
    if (listed != blacklist.end() && listed->second.count > DROP_AFTER_FAILURES) {
        return DROP;
    }
    if (isBlacklisted(itemId)) {
        return KEEP;
    }
    // An item on no entry is unwanted. At the top level it is also offered to a bag, which can
    // free its slot before the stocking is done.
    if (entries.empty()) {
        return top ? MOVE_TO_BAG_AND_STOCK : STOCK;
    }
    const auto& defs = HexLoadoutLibrary::getInstance()->getLoadoutDef(loadoutId).entries;
    bool equip = false;
    bool inventory = false;
    bool surplus = true;
    for (int index : entries) {
        const HexLoadoutLibrary::LoadoutEntry& entry = defs[static_cast<size_t>(index)];
        equip = equip || entry.type == HexLoadoutLibrary::EQUIP;
        inventory = inventory || entry.type == HexLoadoutLibrary::INVENTORY;
        // Surplus requires every entry to be above its limit: 25 held in both against stockAbove
        // 10 and 30 is none, since the second entry still wants them. Starting from true works
        // because an empty list has returned above.
        surplus = surplus && entryCounts[static_cast<size_t>(index)] > entry.stockAbove;
    }
    // Without an equip entry the item does not belong on the top level, so it goes towards a bag,
    // surplus or not. Inside a bag it stays until there is a surplus.
    if (!equip) {
        if (top) {
            return surplus ? MOVE_TO_BAG_AND_STOCK : MOVE_TO_BAG;
        }
        return surplus ? STOCK : KEEP;
    }
    // An item listed only for equipping is not sent to a bag; it stays until it is both surplus
    // and outranked here.
    if (!inventory) {
        return surplus && hasLowerPriorityOnContainer(itemId, container) ? STOCK : KEEP;
    }
    if (!hasLowerPriorityOnContainer(itemId, container)) {
        return KEEP;
    }
    return surplus ? MOVE_TO_BAG_AND_STOCK : MOVE_TO_BAG;
}

// True when no empty slot would take the item and another item is of the same type or ranks
// higher. One fitting empty slot gives false whatever was seen before it. Of two equal swords with
// no such slot each sees the other, so both get true; the walk's stop after a task or a move keeps
// one pass from putting both away.
bool BehaviorManageLoadout::hasLowerPriorityOnContainer(uint64_t itemId, const HexContainer& container) {
    const HexItem* item = world->getItem(itemId);
    const uint64_t itemType = typeOf(item);
    const auto slotType = static_cast<HexItem::SlotType>(item->getProperty(HexItem::SLOT_TYPE));
    // Without this skip the item would count as its own duplicate. For an item lying elsewhere, -1
    // matches no slot.
    const int32_t ownSlot = item->getPosContainerId() == container.getId() ? item->getPosSlotNum() : -1;
    HexItemMovementHandler* mover = world->getItemMovementHandler();
    bool counted = false;
    for (int32_t slot = 0; slot < container.getNumSlots(); ++slot) {
        if (slot == ownSlot) {
            continue;
        }
        const uint64_t other = container.getItemOnSlot(slot);
        if (other == 0) {
            if (HexItemMovementHandler::verifySlotTypeConstraints(slotType, container.getSlotType(slot)) &&
                mover->verifyTwoHandedConstraints(&container, slot, slotType)) {
                return false;
            }
            continue;
        }
        const uint64_t otherType = typeOf(world->getItem(other));
        counted = counted || otherType == itemType || hasItemTypeHigherPriorityToEquip(otherType, itemType);
    }
    return counted;
}

// Caps the amount so that no entry sinks below its count: with a stack of 20, 50 held and a count
// of 40, 10 may go. Several entries give the smallest excess, no entries the whole stack. For a
// surplus item the result is positive as long as stockAbove is not below count.
int32_t BehaviorManageLoadout::getAmountToStock(uint64_t itemId, const std::vector<int>& entries) const {
    const auto& defs = HexLoadoutLibrary::getInstance()->getLoadoutDef(loadoutId).entries;
    int32_t amount = world->getItem(itemId)->getProperty(HexItem::CURRENT_STACK_SIZE);
    for (int index : entries) {
        amount = std::min(amount, entryCounts[static_cast<size_t>(index)] - defs[static_cast<size_t>(index)].count);
    }
    return amount;
}

void BehaviorManageLoadout::createStockItemTask(uint64_t itemId, const std::vector<int>& entries) {
    const int32_t amount = getAmountToStock(itemId, entries);
    stockTaskId = queueOwnTask(std::make_unique<HexStockItemTask>(0, cityId, itemId, amount, world));
    stockItemId = itemId;
}

// Picks one of the six neighbouring cells at random, at the creature's own height. It shares
// stockTaskId and stockItemId with stocking, which works because only one own task is open at a
// time.
void BehaviorManageLoadout::createDropItemTask(uint64_t itemId, const std::vector<int>& entries) {
    const auto direction = static_cast<HexCoord2d::HexDirection>(HexRandom::getUniformInt(0, 5));
    const HexCoord from = world->getCreature(creature)->getPos();
    const HexCoord2d step = HexCoord2d::HexCoord2dFromDirection(direction);
    const HexCoord target(from.q + step.q, from.r + step.r, from.z);
    const int32_t amount = getAmountToStock(itemId, entries);
    stockTaskId = queueOwnTask(std::make_unique<HexDropItemsTask>(0, cityId, itemId, amount, target, world));
    stockItemId = itemId;
}

// ---------------------------------------------------------------- bags

bool BehaviorManageLoadout::transferToInnerContainer(uint64_t itemId) {
    // Searches the creature's inventory for bags, even if the item was found in another container.
    // The item itself is skipped, as a bag cannot go into itself.
    const HexContainer* inventory = world->getContainerManager()->getContainer(getInventoryId());
    for (int32_t slot = 0; slot < inventory->getNumSlots(); ++slot) {
        const uint64_t held = inventory->getItemOnSlot(slot);
        if (held == 0 || held == itemId) {
            continue;
        }
        if (const uint64_t bag = world->getItem(held)->getContainerId()) {
            if (transferToContainer(itemId, bag)) {
                return true;
            }
        }
    }
    return false;
}

bool BehaviorManageLoadout::transferToContainer(uint64_t itemId, uint64_t containerId) {
    return transferToContainer(itemId, containerId, 0);
}

// Searches depth first in slot order: if slot 0 holds a pouch with room and slot 1 is empty, the
// item is sent to the pouch. True means that a request was made, not that the item has moved.
bool BehaviorManageLoadout::transferToContainer(uint64_t itemId, uint64_t containerId, int depth) {
    if (depth > MAX_CONTAINER_DEPTH) {
        return false;
    }
    const HexContainer* container = world->getContainerManager()->getContainer(containerId);
    for (int32_t slot = 0; slot < container->getNumSlots(); ++slot) {
        const uint64_t held = container->getItemOnSlot(slot);
        if (held == 0) {
            // A request: the item movement handler applies its rules and may refuse.
            const HexItem* item = world->getItem(itemId);
            EventHandler::addEvent(HexEvent::makeItemSwapRequestEvent(
                creature, itemId, item->getPosContainerId(), static_cast<uint32_t>(item->getPosSlotNum()), containerId,
                static_cast<uint32_t>(slot), item->getProperty(HexItem::CURRENT_STACK_SIZE)));
            return true;
        }
        // Leaving out the item itself keeps it from being offered a slot inside its own container.
        const uint64_t inner = held != itemId ? world->getItem(held)->getContainerId() : 0;
        if (inner != 0) {
            if (transferToContainer(itemId, inner, depth + 1)) {
                return true;
            }
        }
    }
    return false;
}

// ---------------------------------------------------------------- small tests

bool BehaviorManageLoadout::isItemTypeOnContainer(const HexContainer& container, uint64_t itemTypeId) const {
    // Looks at the container's own slots only, not into bags lying there.
    for (int32_t slot = 0; slot < container.getNumSlots(); ++slot) {
        const uint64_t held = container.getItemOnSlot(slot);
        if (held != 0 && typeOf(world->getItem(held)) == itemTypeId) {
            return true;
        }
    }
    return false;
}

// Only accessory slots refuse a second item of the same type; elsewhere the need count decides.
bool BehaviorManageLoadout::isRepeatItem(uint64_t itemTypeId, const HexContainer& container, int32_t slot) const {
    return container.getSlotType(slot) == HexContainer::ACCESSORY_SLOT && isItemTypeOnContainer(container, itemTypeId);
}

// Any result other than CAPACITY_FITS counts as no room, and the caller then goes on to its next
// candidate.
bool BehaviorManageLoadout::hasCapacityForItem(uint64_t itemId) const {
    return world->getItemMovementHandler()->hasCreatureCapacityForItem(
               world->getItem(itemId), 1, world->getCreature(creature), getInventoryId(), -1) ==
           HexItemMovementHandler::CAPACITY_FITS;
}
