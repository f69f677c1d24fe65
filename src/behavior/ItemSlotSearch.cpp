/*
 * Searches a container's slots in ascending order for the first free one that a supplied rule
 * accepts, descending into containers held in occupied slots when nested is set. The two rule
 * factories build such predicates, one for equipping and one for plain storage. A container id of
 * 0 in the result means nothing was found; slot 0 alone does not, as it is a valid slot.
 */
#include "behavior/ItemSlotSearch.h"

#include "HexWorld.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItemMovementHandler.h"

ItemSlotSearch::Slot ItemSlotSearch::findFreeSlot(HexWorld* world, uint64_t containerId, bool nested,
                                                  const Fits& fits) {
    HexContainerManager* containers = world->getContainerManager();
    if (containers == nullptr || containerId == 0) {
        return {0, 0};
    }
    HexContainer* container = containers->getContainer(containerId);
    for (int32_t slot = 0; slot < container->getNumSlots(); ++slot) {
        const uint64_t itemId = container->getItemOnSlot(slot);
        if (itemId != 0) {
            const uint64_t inner = world->getItem(itemId)->getContainerId();
            // A container that holds itself (corrupt data) must not loop.
            if (nested && inner != 0 && inner != containerId) {
                // Depth first: a fitting slot inside a bag in slot 0 wins over a free slot 1 of
                // the outer container.
                const Slot found = findFreeSlot(world, inner, nested, fits);
                if (found.first != 0) {
                    return found;
                }
            }
            continue;
        }
        if (fits(container, slot)) {
            return {containerId, slot};
        }
    }
    return {0, 0};
}

ItemSlotSearch::Fits ItemSlotSearch::equipRule(HexWorld* world, HexItem::SlotType itemSlot) {
    // The rule keeps the raw world pointer and must not outlive it. Without a movement handler it
    // refuses every slot.
    return [world, itemSlot](HexContainer* container, int32_t slot) {
        HexItemMovementHandler* movement = world->getItemMovementHandler();
        return movement != nullptr &&
               HexItemMovementHandler::verifySlotTypeConstraints(itemSlot, container->getSlotType(slot)) &&
               movement->verifyTwoHandedConstraints(container, slot, itemSlot);
    };
}

ItemSlotSearch::Fits ItemSlotSearch::genericRule() {
    return [](HexContainer* container, int32_t slot) {
        return container->getSlotType(slot) == HexContainer::GENERIC_SLOT;
    };
}
