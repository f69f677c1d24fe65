#include "tasks/ItemGrabber.h"

#include "HexWorld.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "geometry/HexFace.h"
#include "items/HexItem.h"
#include "random/HexRandom.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTerrainReachabilityCalculator.h"
#include "terrain/HexTile.h"

#include <functional>
#include <optional>
#include <set>

namespace {

// Whether an item of the slot type may lie on a container slot of that kind.
bool slotFits(HexItem::SlotType item, HexContainer::ContainerSlotType slot) {
    if (slot == HexContainer::GENERIC_SLOT) return item != HexItem::NO_SLOT && item != HexItem::UNMOVABLE;
    switch (item) {
    case HexItem::FEET_SLOT: return slot == HexContainer::FEET_SLOT;
    case HexItem::LEGS_SLOT: return slot == HexContainer::LEGS_SLOT;
    case HexItem::TORSO_SLOT: return slot == HexContainer::TORSO_SLOT;
    case HexItem::HEAD_SLOT: return slot == HexContainer::HEAD_SLOT;
    case HexItem::HAND_SLOT:
    case HexItem::TWO_HANDS_SLOT:
    case HexItem::INVENTORY_SLOT: return slot == HexContainer::HAND_SLOT;
    case HexItem::ACCESSORY_SLOT: return slot == HexContainer::ACCESSORY_SLOT;
    default: return false;
    }
}

// Whether enough hands stay free for an item of the slot type on a hand slot:
// a two-handed item needs the other hand empty, and nothing fits beside one.
bool handsFree(HexWorld* world, const HexContainer* container, int32_t target, HexItem::SlotType item) {
    if (container->getSlotType(target) != HexContainer::HAND_SLOT) return true;
    uint32_t free = 1;
    uint32_t twoHanded = 0;
    for (int32_t slot = 0; slot < container->getNumSlots(); ++slot) {
        if (slot == target || container->getSlotType(slot) != HexContainer::HAND_SLOT) continue;
        const uint64_t itemId = container->getItemOnSlot(slot);
        if (itemId == 0) {
            ++free;
        } else if (world->getItem(itemId)->getProperty(HexItem::SLOT_TYPE) == HexItem::TWO_HANDS_SLOT) {
            ++twoHanded;
        }
    }
    const uint32_t left = free - twoHanded;
    return item == HexItem::TWO_HANDS_SLOT ? left > 1 : left != 0;
}

// The first free slot that fits: the container's own slots first, then those
// of the containers lying in it, in slot order and depth first.
ItemGrabber::ContainerSlot search(uint64_t containerId, HexWorld* world, int depth,
                                  const std::function<bool(const HexContainer*, int32_t)>& fits) {
    // Containers nest only through items, and no container lies in itself;
    // the bound guards against a damaged save that says otherwise.
    if (depth > 64) return {0, 0};
    const HexContainer* container = world->getContainerManager()->getContainer(containerId);
    for (int32_t slot = 0; slot < container->getNumSlots(); ++slot) {
        if (container->getItemOnSlot(slot) == 0 && fits(container, slot)) {
            return {containerId, slot};
        }
    }
    for (int32_t slot = 0; slot < container->getNumSlots(); ++slot) {
        const uint64_t itemId = container->getItemOnSlot(slot);
        if (itemId == 0) continue;
        const uint64_t inner = world->getItem(itemId)->getContainerId();
        if (inner == 0) continue;
        ItemGrabber::ContainerSlot found = search(inner, world, depth + 1, fits);
        if (found.first != 0) return found;
    }
    return {0, 0};
}

} // namespace

ItemGrabber::ContainerSlot ItemGrabber::getGrabTargetContainer(uint64_t containerId, HexItem::SlotType slotType,
                                                               HexWorld* world) {
    if (containerId == 0 || world->getContainerManager() == nullptr) return {0, 0};
    return search(containerId, world, 0, [&](const HexContainer* container, int32_t slot) {
        return slotFits(slotType, container->getSlotType(slot)) && handsFree(world, container, slot, slotType);
    });
}

namespace {

void collectStacks(uint64_t containerId, uint64_t itemTypeId, HexWorld* world, int depth,
                   std::vector<ItemGrabber::ContainerSlot>& places) {
    if (depth > 64) return; // as in search: a damaged save could nest a container in itself
    const HexContainer* container = world->getContainerManager()->getContainer(containerId);
    for (int32_t slot = 0; slot < container->getNumSlots(); ++slot) {
        const uint64_t itemId = container->getItemOnSlot(slot);
        if (itemId == 0) continue;
        const HexItem* item = world->getItem(itemId);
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

namespace {

constexpr int DRAG_ATTEMPTS = 10;
constexpr int ATTEMPTS_PER_RADIUS = 5;
constexpr int LEVEL_PROBES = 4;
// Attempts after which a target already used in this call may be stacked on.
constexpr int STACK_AFTER_ATTEMPTS = 8;

bool hasClearLine(HexTerrain* terrain, const HexCoord& creaturePos, const HexCoord& candidate) {
    const HexCoord above = candidate + HexCoord(0, 0, 1);
    return HexTerrainReachabilityCalculator::isReachable(creaturePos + HexCoord(0, 0, 1), above, terrain, {above});
}

std::optional<HexCoord> findDragTarget(HexTerrain* terrain, const HexCoord& creaturePos, const HexCoord& cleared,
                                       const std::set<HexCoord>& usedTargets) {
    for (int attempt = 0; attempt < DRAG_ATTEMPTS; ++attempt) {
        const int reach = attempt / ATTEMPTS_PER_RADIUS + 1;
        const int32_t dq = HexRandom::getUniformInt(-reach, reach);
        const int32_t dr = HexRandom::getUniformInt(-reach, reach);
        HexCoord candidate = creaturePos + HexCoord(dq, dr, 0);
        if (candidate == creaturePos || (candidate.q == cleared.q && candidate.r == cleared.r)) {
            continue;
        }
        if (usedTargets.count(candidate) == 0) {
            for (int probe = 0; probe < LEVEL_PROBES; ++probe) {
                const HexTile tile = terrain->getTile(candidate);
                if (terrain->isTileWalkable(candidate) && tile.isFree() && usedTargets.count(candidate) == 0) {
                    if (hasClearLine(terrain, creaturePos, candidate)) {
                        return candidate;
                    }
                    break;
                }
                candidate.z += tile.getProperty(HexTile::PASSABLE_CREATURES) != 0 ? -1 : 1;
            }
            continue;
        }
        if (attempt < STACK_AFTER_ATTEMPTS) {
            continue;
        }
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

void ItemGrabber::removeTileItemsFromPos(HexCreature* creature, HexCoord pos, bool /*grab*/, bool drag,
                                         HexWorld* world) {
    HexTerrain* terrain = world->getTerrain();
    if (terrain == nullptr || !drag) {
        return;
    }
    std::set<HexCoord> usedTargets;
    const HexCoord creaturePos = creature->getPos();
    const int32_t clearance = creature->getProperty(HexCreature::CLEARANCE_HEIGHT, HexCreature::EFFECTIVE_PROPERTIES);
    for (int32_t level = 0; level <= clearance; ++level, pos.z += 1) {
        const auto items = terrain->getTile(pos).getItemsCopy();
        for (const uint64_t itemId : items) {
            const HexItem* item = world->getItem(itemId);
            if (item->getProperty(HexItem::TILE_ID) == 0) {
                continue;
            }
            const int32_t amount = item->getProperty(HexItem::CURRENT_STACK_SIZE);
            const std::optional<HexCoord> target = findDragTarget(terrain, creaturePos, pos, usedTargets);
            if (!target) {
                continue;
            }
            usedTargets.insert(*target);
            EventHandler::addEvent(HexEvent::makeItemDragRequestEvent(creature->getId(), itemId, pos, *target,
                                                                      HexFace::FACE_TOP, amount));
        }
    }
}
