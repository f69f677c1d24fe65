#include "tasks/ItemGrabber.h"

#include "HexWorld.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"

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

ItemGrabber::ContainerSlot search(uint64_t containerId, HexItem::SlotType slotType, HexWorld* world, int depth) {
    // Containers nest only through items, and no container lies in itself;
    // the bound guards against a damaged save that says otherwise.
    if (depth > 64) return {0, 0};
    const HexContainer* container = world->getContainerManager()->getContainer(containerId);
    for (int32_t slot = 0; slot < container->getNumSlots(); ++slot) {
        if (container->getItemOnSlot(slot) == 0 && slotFits(slotType, container->getSlotType(slot)) &&
            handsFree(world, container, slot, slotType)) {
            return {containerId, slot};
        }
    }
    for (int32_t slot = 0; slot < container->getNumSlots(); ++slot) {
        const uint64_t itemId = container->getItemOnSlot(slot);
        if (itemId == 0) continue;
        const uint64_t inner = world->getItem(itemId)->getContainerId();
        if (inner == 0) continue;
        ItemGrabber::ContainerSlot found = search(inner, slotType, world, depth + 1);
        if (found.first != 0) return found;
    }
    return {0, 0};
}

} // namespace

ItemGrabber::ContainerSlot ItemGrabber::getGrabTargetContainer(uint64_t containerId, HexItem::SlotType slotType,
                                                               HexWorld* world) {
    if (containerId == 0 || world->getContainerManager() == nullptr) return {0, 0};
    return search(containerId, slotType, world, 0);
}
