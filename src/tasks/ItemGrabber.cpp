/*
 * Picks slots for items by walking a container and the containers nested in it, then posts pick,
 * swap, drop or drag requests for the item. The searches only read the world, and the request
 * methods only post events, so a slot or tile still looks free after a request has been posted for
 * it. Storing an item tries a merge into an existing stack first, then a free slot, and for
 * deposits a drop at the creature's position. Clearing a column of tile items remembers the
 * targets it has handed out, because the terrain does not show them yet.
 */
#include "tasks/ItemGrabber.h"

#include "HexWorld.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "geometry/HexFace.h"
#include "items/HexItem.h"
#include "items/HexItemMovementHandler.h"
#include "random/HexRandom.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTerrainReachabilityCalculator.h"
#include "terrain/HexTile.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <set>

namespace {

// The first free slot that fits: the container's own slots first, then those
// of the containers lying in it, in slot order and depth first.
ItemGrabber::ContainerSlot search(uint64_t containerId, HexWorld* world, int depth,
                                  const std::function<bool(const HexContainer*, int32_t)>& fits) {
    // Containers nest only through items, and no container lies in itself;
    // the bound guards against a damaged save that says otherwise.
    if (depth > 64) return {0, 0};
    // The callers test for container id 0 and for a missing container manager before the first
    // call; the recursion passes only ids that are not 0.
    const HexContainer* container = world->getContainerManager()->getContainer(containerId);
    for (int32_t slot = 0; slot < container->getNumSlots(); ++slot) {
        if (container->getItemOnSlot(slot) == 0 && fits(container, slot)) {
            return {containerId, slot};
        }
    }
    // Nested containers are entered only after the whole outer container has failed. With a bag in
    // slot 0 and a fitting free slot 5, the result is slot 5 of the outer container, even if the
    // bag has room.
    for (int32_t slot = 0; slot < container->getNumSlots(); ++slot) {
        const uint64_t itemId = container->getItemOnSlot(slot);
        if (itemId == 0) continue;
        const uint64_t inner = world->getItem(itemId)->getContainerId();
        if (inner == 0) continue;
        // Slot 0 is a valid place, so failure has to be read from the container id, never from the
        // slot number.
        ItemGrabber::ContainerSlot found = search(inner, world, depth + 1, fits);
        if (found.first != 0) return found;
    }
    return {0, 0};
}

} // namespace

// Runs the shared search with the rules for wearing or holding an item. Without a movement handler
// the two-handed rule cannot be asked, so the answer is then (0, 0) even if slots are free.
ItemGrabber::ContainerSlot ItemGrabber::getGrabTargetContainer(uint64_t containerId, HexItem::SlotType slotType,
                                                               HexWorld* world) {
    HexItemMovementHandler* rules = world->getItemMovementHandler();
    if (containerId == 0 || world->getContainerManager() == nullptr || rules == nullptr) return {0, 0};
    return search(containerId, world, 0, [&](const HexContainer* container, int32_t slot) {
        // The slot kind is tested first, so the two-handed rule is asked only about slots whose
        // kind already suits the item.
        return HexItemMovementHandler::verifySlotTypeConstraints(slotType, container->getSlotType(slot)) &&
               rules->verifyTwoHandedConstraints(container, slot, slotType);
    });
}

namespace {

// Appends every match instead of stopping at the first, and lists a container's own stacks before
// those nested in it. A stack in slot 7 therefore comes before one inside a bag in slot 2, and a
// caller that takes the front gets the least nested place on that path.
void collectStacks(uint64_t containerId, uint64_t itemTypeId, HexWorld* world, int depth,
                   std::vector<ItemGrabber::ContainerSlot>& places) {
    if (depth > 64) return; // as in search: a damaged save could nest a container in itself
    const HexContainer* container = world->getContainerManager()->getContainer(containerId);
    for (int32_t slot = 0; slot < container->getNumSlots(); ++slot) {
        const uint64_t itemId = container->getItemOnSlot(slot);
        if (itemId == 0) continue;
        const HexItem* item = world->getItem(itemId);
        // The comparison is strict, so every listed stack can take at least one unit by its own
        // maximum: 19 of 20 is listed, 20 of 20 is not.
        if (static_cast<uint64_t>(item->getProperty(HexItem::TYPE)) == itemTypeId &&
            item->getProperty(HexItem::CURRENT_STACK_SIZE) < item->getProperty(HexItem::MAX_STACK_SIZE)) {
            places.emplace_back(containerId, slot);
        }
    }
    for (int32_t slot = 0; slot < container->getNumSlots(); ++slot) {
        const uint64_t itemId = container->getItemOnSlot(slot);
        if (itemId == 0) continue;
        const uint64_t inner = world->getItem(itemId)->getContainerId();
        if (inner != 0) collectStacks(inner, itemTypeId, world, depth + 1, places);
    }
}

} // namespace

// Looks at the slot kind alone, so unlike the grab search it needs neither the item nor a movement
// handler.
ItemGrabber::ContainerSlot ItemGrabber::getDepositTargetContainer(uint64_t containerId, HexWorld* world) {
    if (containerId == 0 || world->getContainerManager() == nullptr) return {0, 0};
    return search(containerId, world, 0, [](const HexContainer* container, int32_t slot) {
        return container->getSlotType(slot) == HexContainer::GENERIC_SLOT;
    });
}

std::vector<ItemGrabber::ContainerSlot> ItemGrabber::getTargetStack(uint64_t containerId, uint64_t itemTypeId,
                                                                    HexWorld* world) {
    std::vector<ContainerSlot> places;
    if (containerId != 0 && world->getContainerManager() != nullptr) {
        collectStacks(containerId, itemTypeId, world, 0, places);
    }
    return places;
}

// Returns the container that owns the free slot, which can be one nested inside the container on
// the tile. The slot itself is not returned, so a caller has to search again when it wants to
// place something.
uint64_t ItemGrabber::getTargetContainer(const HexCoord& pos, HexWorld* world) {
    HexTerrain* terrain = world->getTerrain();
    if (terrain == nullptr) return 0;
    for (const uint64_t itemId : terrain->getTile(pos).getItemsCopy()) {
        const uint64_t inner = world->getItem(itemId)->getContainerId();
        if (inner == 0) continue;
        const ContainerSlot found = getDepositTargetContainer(inner, world);
        if (found.first != 0) return found.first;
    }
    return 0;
}

// Walks only the direct slots here and leaves deeper nesting to getGrabTargetContainer, which
// applies the slot type of the given item at every depth.
ItemGrabber::ContainerSlot ItemGrabber::getInnerContainerFreeSlot(uint64_t containerId, uint64_t itemId,
                                                                  HexWorld* world) {
    if (containerId == 0 || world->getContainerManager() == nullptr) return {0, 0};
    const auto slotType = static_cast<HexItem::SlotType>(world->getItem(itemId)->getProperty(HexItem::SLOT_TYPE));
    const HexContainer* container = world->getContainerManager()->getContainer(containerId);
    for (int32_t slot = 0; slot < container->getNumSlots(); ++slot) {
        const uint64_t held = container->getItemOnSlot(slot);
        // Skipping the item itself keeps it from being sent into the container it carries.
        if (held == 0 || held == itemId) continue;
        const uint64_t inner = world->getItem(held)->getContainerId();
        if (inner == 0) continue;
        const ContainerSlot found = getGrabTargetContainer(inner, slotType, world);
        if (found.first != 0) return found;
    }
    return {0, 0};
}

namespace {

// The lowest hand slot other than slot that holds an item, when the hands
// leave no room for a two-handed item on slot; -1 otherwise.
int32_t occupiedOtherHand(const HexContainer* container, int32_t slot, HexWorld* world) {
    HexItemMovementHandler* rules = world->getItemMovementHandler();
    // The question is always put for a two-handed item, whatever lies on the slot now. Since -1
    // covers both "it fits already" and "no other hand holds anything", a caller cannot tell the
    // two apart.
    if (rules == nullptr || rules->verifyTwoHandedConstraints(container, slot, HexItem::TWO_HANDS_SLOT)) return -1;
    for (int32_t other = 0; other < container->getNumSlots(); ++other) {
        if (other != slot && container->getSlotType(other) == HexContainer::HAND_SLOT &&
            container->getItemOnSlot(other) != 0) {
            return other;
        }
    }
    return -1;
}

// The result of one merge attempt. The callers read restRemains only when sent is true; with
// nothing sent they go on to look for a free slot.
struct StackMerge {
    bool sent = false;        // a merge was requested
    bool restRemains = false; // fewer units than wanted fit that stack
};

// Merges the item into the first stack of its type with room in the
// container's tree.
StackMerge tryMoveStackableItem(const HexCreature* creature, const HexItem* item, int32_t amount,
                                uint64_t containerId, HexWorld* world) {
    const int32_t maxStack = item->getProperty(HexItem::MAX_STACK_SIZE);
    // An item type that does not stack has no partial stacks, so the container walk is skipped.
    if (maxStack <= 1) return {false, true};
    const std::vector<ItemGrabber::ContainerSlot> stacks =
        ItemGrabber::getTargetStack(containerId, static_cast<uint64_t>(item->getProperty(HexItem::TYPE)), world);
    // A request for more than the item holds is cut to its stack size, so restRemains compares
    // against units that exist.
    const int32_t wanted = std::min(amount, item->getProperty(HexItem::CURRENT_STACK_SIZE));
    if (stacks.empty() || wanted <= 0) return {false, true};
    // Only the first stack is filled in one call, even when others have room. Moving 10 units onto
    // a stack of 15 with a maximum of 20 leaves room for 5, so 5 are requested and restRemains is
    // true.
    const ItemGrabber::ContainerSlot& place = stacks.front();
    const uint64_t stackId = world->getContainerManager()->getContainer(place.first)->getItemOnSlot(place.second);
    const int32_t room = maxStack - world->getItem(stackId)->getProperty(HexItem::CURRENT_STACK_SIZE);
    const int32_t moved = std::min(wanted, room);
    ItemGrabber::requestMoveToSlot(creature, item, moved, place);
    return {true, moved < wanted};
}

} // namespace

// The item's location decides the event, because each one names the source differently: a pick
// gives the terrain position, a swap gives the source container and slot. The amount is passed on
// as it is, so callers limit it beforehand.
void ItemGrabber::requestMoveToSlot(const HexCreature* creature, const HexItem* item, int32_t amount,
                                    const ContainerSlot& place) {
    const auto targetSlot = static_cast<uint32_t>(place.second);
    if (item->getLocationType() == HexItem::ON_TERRAIN) {
        EventHandler::addEvent(HexEvent::makeItemPickRequestEvent(creature->getId(), item->getId(),
                                                                  item->getPosTerrain(), place.first, targetSlot,
                                                                  amount));
    } else {
        EventHandler::addEvent(HexEvent::makeItemSwapRequestEvent(
            creature->getId(), item->getId(), item->getPosContainerId(), static_cast<uint32_t>(item->getPosSlotNum()),
            place.first, targetSlot, amount));
    }
}

// Uses the same test as freeHandForTwoHandedItem, so a caller can learn which hand that method
// would empty before any request is posted.
int32_t ItemGrabber::getHandToFreeForTwoHandedItem(uint64_t containerId, int32_t slot, HexWorld* world) {
    if (world->getContainerManager() == nullptr) return -1;
    return occupiedOtherHand(world->getContainerManager()->getContainer(containerId), slot, world);
}

void ItemGrabber::freeHandForTwoHandedItem(const HexCreature* creature, uint64_t containerId, int32_t slot,
                                           HexWorld* world) {
    if (world->getContainerManager() == nullptr) return;
    const HexContainer* container = world->getContainerManager()->getContainer(containerId);
    // A result of 0 or more names an occupied slot, so the item looked up below exists.
    const int32_t hand = occupiedOtherHand(container, slot, world);
    if (hand < 0) return;
    const HexItem* held = world->getItem(container->getItemOnSlot(hand));
    // Only carried containers are searched, not the container's own slots; otherwise the held item
    // could be sent to another hand of the same container.
    const ContainerSlot place = getInnerContainerFreeSlot(containerId, held->getId(), world);
    if (place.first != 0) {
        // The full stack is moved, since a hand that keeps even one unit stays occupied.
        requestMoveToSlot(creature, held, held->getProperty(HexItem::CURRENT_STACK_SIZE), place);
    }
}

// Reads the inventory id from the effective properties and otherwise behaves exactly as
// moveItemToContainer.
bool ItemGrabber::grabItem(const HexCreature* creature, const HexItem* item, int32_t amount, HexWorld* world) {
    const auto inventory =
        static_cast<uint64_t>(creature->getProperty(HexCreature::INVENTORY_ID, HexCreature::EFFECTIVE_PROPERTIES));
    return moveItemToContainer(creature, item, amount, inventory, world);
}

// Posts at most one request per call: a merge, or a move to a free slot when no merge was
// possible.
bool ItemGrabber::moveItemToContainer(const HexCreature* creature, const HexItem* item, int32_t amount,
                                      uint64_t containerId, HexWorld* world) {
    if (world->getContainerManager() == nullptr) return true;
    const StackMerge merge = tryMoveStackableItem(creature, item, amount, containerId, world);
    // A partial merge ends the call here without using a free slot for the rest. If 5 of 10 units
    // were requested, the result is false and the caller has to call again for the other 5.
    if (merge.sent) return !merge.restRemains;
    const auto slotType = static_cast<HexItem::SlotType>(item->getProperty(HexItem::SLOT_TYPE));
    const ContainerSlot place = getGrabTargetContainer(containerId, slotType, world);
    if (place.first != 0) {
        requestMoveToSlot(creature, item, amount, place);
    }
    return true;
}

// Follows the order of moveItemToContainer but accepts only generic slots, and falls back to a
// drop so that a full container does not leave the item in the creature's hands.
bool ItemGrabber::depositItem(const HexCreature* creature, const HexItem* item, int32_t amount, uint64_t containerId,
                              HexWorld* world) {
    if (item->getLocationType() != HexItem::ON_CONTAINER || world->getContainerManager() == nullptr) return true;
    const StackMerge merge = tryMoveStackableItem(creature, item, amount, containerId, world);
    if (merge.sent) return !merge.restRemains;
    const ContainerSlot place = getDepositTargetContainer(containerId, world);
    if (place.first != 0) {
        requestMoveToSlot(creature, item, amount, place);
    } else {
        // The check at the top has established that the item lies in a container, so this drop
        // does post its request.
        dropItem(creature, item, amount, creature->getPos(), world);
    }
    return true;
}

bool ItemGrabber::dropItem(const HexCreature* creature, const HexItem* item, int32_t amount, const HexCoord& pos,
                           HexWorld*) {
    if (item->getLocationType() == HexItem::ON_CONTAINER) {
        EventHandler::addEvent(HexEvent::makeItemDropRequestEvent(
            creature->getId(), item->getId(), item->getPosContainerId(), static_cast<uint32_t>(item->getPosSlotNum()),
            pos, HexFace::FACE_TOP, amount));
    }
    return true;
}

namespace {

// With 10 attempts and 5 per radius, attempts 0 to 4 look one cell away and attempts 5 to 9 up to
// two cells away along each axis.
constexpr int DRAG_ATTEMPTS = 10;
constexpr int ATTEMPTS_PER_RADIUS = 5;
constexpr int LEVEL_PROBES = 4;
// Attempts after which a target already used in this call may be stacked on.
constexpr int STACK_AFTER_ATTEMPTS = 8;

// Both ends are raised by one level, so the line is tested above the ground cells and not through
// them.
bool hasClearLine(HexTerrain* terrain, const HexCoord& creaturePos, const HexCoord& candidate) {
    const HexCoord above = candidate + HexCoord(0, 0, 1);
    return HexTerrainReachabilityCalculator::isReachable(creaturePos + HexCoord(0, 0, 1), above, terrain, {above});
}

// Draws random cells around the creature and moves each up or down to a walkable level. Targets
// already handed out are avoided at first and may be stacked on in the last attempts. An empty
// result means that no attempt succeeded, and the caller then leaves the item where it is.
std::optional<HexCoord> findDragTarget(HexTerrain* terrain, const HexCoord& creaturePos, const HexCoord& cleared,
                                       const std::set<HexCoord>& usedTargets) {
    for (int attempt = 0; attempt < DRAG_ATTEMPTS; ++attempt) {
        const int reach = attempt / ATTEMPTS_PER_RADIUS + 1;
        const int32_t dq = HexRandom::getUniformInt(-reach, reach);
        const int32_t dr = HexRandom::getUniformInt(-reach, reach);
        HexCoord candidate = creaturePos + HexCoord(dq, dr, 0);
        // The cleared position is compared by column only, so an item is never dragged to another
        // level of the column being emptied. A rejected draw still uses up an attempt.
        if (candidate == creaturePos || (candidate.q == cleared.q && candidate.r == cleared.r)) {
            continue;
        }
        if (usedTargets.count(candidate) == 0) {
            for (int probe = 0; probe < LEVEL_PROBES; ++probe) {
                const HexTile tile = terrain->getTile(candidate);
                if (terrain->isTileWalkable(candidate) && tile.isFree() && usedTargets.count(candidate) == 0) {
                    // A walkable free cell that the line does not reach ends this attempt; other
                    // levels of the same column are not tried.
                    if (hasClearLine(terrain, creaturePos, candidate)) {
                        return candidate;
                    }
                    break;
                }
                // A passable cell means the ground is further down, a solid one means it is
                // further up. From level 5 with open cells at 5 and 4 and walkable ground at 3,
                // the third of the four probes finds it.
                candidate.z += tile.getProperty(HexTile::PASSABLE_CREATURES) != 0 ? -1 : 1;
            }
            continue;
        }
        // Attempts 0 to 7 give up on a used cell, so only attempts 8 and 9 can stack, once
        // spreading out has had its chance.
        if (attempt < STACK_AFTER_ATTEMPTS) {
            continue;
        }
        // Climbs to the first level not handed out: with levels 5 and 6 used, the target becomes
        // 7. The set is finite, so the loop ends.
        while (usedTargets.count(candidate) != 0) {
            candidate.z += 1;
        }
        if (hasClearLine(terrain, creaturePos, candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

} // namespace

// Works upwards from pos, which is a copy, so the caller's position is unchanged.
void ItemGrabber::removeTileItemsFromPos(const HexCreature* creature, HexCoord pos, bool grab, bool drag,
                                         HexWorld* world) {
    HexTerrain* terrain = world->getTerrain();
    if (terrain == nullptr || (!grab && !drag)) {
        return;
    }
    // Shared by all levels of the column, because the tiles do not yet show the drags requested
    // earlier in this call.
    std::set<HexCoord> usedTargets;
    const HexCoord creaturePos = creature->getPos();
    const auto inventory =
        static_cast<uint64_t>(creature->getProperty(HexCreature::INVENTORY_ID, HexCreature::EFFECTIVE_PROPERTIES));
    const int32_t clearance = creature->getProperty(HexCreature::CLEARANCE_HEIGHT, HexCreature::EFFECTIVE_PROPERTIES);
    // Both ends are included: a clearance of 2 covers pos and the two levels above it.
    for (int32_t level = 0; level <= clearance; ++level, pos.z += 1) {
        const auto items = terrain->getTile(pos).getItemsCopy();
        for (const uint64_t itemId : items) {
            const HexItem* item = world->getItem(itemId);
            // Ordinary items, whose tile id is 0, stay where they are.
            if (item->getProperty(HexItem::TILE_ID) == 0) {
                continue;
            }
            const int32_t amount = item->getProperty(HexItem::CURRENT_STACK_SIZE);
            if (grab) {
                moveItemToContainer(creature, item, amount, inventory, world);
            }
            if (!drag) {
                continue;
            }
            const std::optional<HexCoord> target = findDragTarget(terrain, creaturePos, pos, usedTargets);
            if (!target) {
                continue;
            }
            // Recorded before the next item is handled, so that its search treats this cell as
            // taken.
            usedTargets.insert(*target);
            EventHandler::addEvent(HexEvent::makeItemDragRequestEvent(creature->getId(), itemId, pos, *target,
                                                                      HexFace::FACE_TOP, amount));
        }
    }
}
