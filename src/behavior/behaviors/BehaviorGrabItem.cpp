/*
 * Requests the pickup of a targeted item from the ground. storeTarget records the item's slot type
 * when the target is set, and getGrabTargetContainer uses it to decide which free inventory slots
 * qualify. grabItem then sends a single request with the item's position, destination and full
 * stack size.
 */
#include "behavior/behaviors/BehaviorGrabItem.h"

#include "HexWorld.h"
#include "behavior/ItemSlotSearch.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "items/HexContainer.h"

BehaviorGrabItem::BehaviorGrabItem(HexWorld* world, unsigned long long targetNameId)
    : BehaviorItemTargetAction(world, targetNameId) {}

void BehaviorGrabItem::storeTarget(uint64_t nameId, uint64_t itemId) {
    BehaviorItemTargetAction::storeTarget(nameId, itemId);
    // The item must exist at this point, since its property is read directly. Until a target is
    // stored the type is NO_SLOT, which rules out hand slots.
    itemSlotType = static_cast<HexItem::SlotType>(world->getItem(itemId)->getProperty(HexItem::SLOT_TYPE));
}

std::pair<uint64_t, int32_t> BehaviorGrabItem::getGrabTargetContainer(uint64_t containerId) const {
    // Copied to a local so the rule captures just the value and not the whole behaviour.
    const HexItem::SlotType slotType = itemSlotType;
    return ItemSlotSearch::findFreeSlot(world, containerId, true, [slotType](HexContainer* container, int32_t slot) {
        const HexContainer::ContainerSlotType type = container->getSlotType(slot);
        // Carried things may be held in a hand; anything else is stowed.
        return type == HexContainer::GENERIC_SLOT ||
               (type == HexContainer::HAND_SLOT && slotType == HexItem::INVENTORY_SLOT);
    });
}

void BehaviorGrabItem::grabItem() {
    if (itemTarget == 0) {
        return;
    }
    const HexItem* item = world->getItem(itemTarget);
    // The target id can outlast the item's stay on the ground, so its location is checked again at
    // the moment of acting.
    if (item->getLocationType() != HexItem::ON_TERRAIN) {
        return;
    }
    const std::pair<uint64_t, int32_t> slot = getGrabTargetContainer(getInventoryId());
    // Id 0 means no slot fits. The slot number cannot show this, because 0 is also what a failed
    // search returns there.
    if (slot.first == 0) {
        return;
    }
    EventHandler::addEvent(HexEvent::makeItemPickRequestEvent(creature, itemTarget, item->getPosTerrain(), slot.first,
                                                              static_cast<uint32_t>(slot.second),
                                                              item->getProperty(HexItem::CURRENT_STACK_SIZE)));
}
