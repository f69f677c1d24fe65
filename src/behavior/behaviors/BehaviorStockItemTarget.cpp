/*
 * Moves a named item into a named container by posting a single swap request. Names reach the
 * object through isOwnName and storeTarget, which fill itemTarget and containerItem; act then runs
 * stockItem, which checks both, looks for a free slot and posts the event. Nothing is moved
 * directly, and each failed check ends the attempt silently.
 */
#include "behavior/behaviors/BehaviorStockItemTarget.h"

#include "HexWorld.h"
#include "behavior/ItemSlotSearch.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "items/HexItem.h"

BehaviorStockItemTarget::BehaviorStockItemTarget(HexWorld* world, unsigned long long targetNameId,
                                                 unsigned long long containerTargetNameId)
    : BehaviorItemTargetAction(world, targetNameId), containerTargetNameId(containerTargetNameId) {}

bool BehaviorStockItemTarget::isOwnName(uint64_t nameId) const {
    return nameId == targetNameId || nameId == containerTargetNameId;
}

void BehaviorStockItemTarget::storeTarget(uint64_t nameId, uint64_t itemId) {
    if (nameId == targetNameId) {
        itemTarget = itemId;
    }
    if (nameId == containerTargetNameId) {
        containerItem = itemId;
    }
}

std::pair<uint64_t, int32_t> BehaviorStockItemTarget::getStockTargetContainer(uint64_t containerId) const {
    return ItemSlotSearch::findFreeSlot(world, containerId, true, ItemSlotSearch::genericRule());
}

void BehaviorStockItemTarget::stockItem() {
    if (itemTarget == 0 || containerItem == 0) {
        return;
    }
    const HexItem* item = world->getItem(itemTarget);
    // The request needs a source container and slot, so an item lying anywhere else is left alone.
    if (item->getLocationType() != HexItem::ON_CONTAINER) {
        return;
    }
    // The search takes the id of the container that the item holds, which is separate from the
    // item's own id.
    const std::pair<uint64_t, int32_t> destination =
        getStockTargetContainer(world->getItem(containerItem)->getContainerId());
    if (destination.first == 0) {
        return;
    }
    // For a stack of 5 in slot 3 of container 40 and a free slot 2 in container 70, the request
    // names (40, 3), (70, 2) and amount 5.
    EventHandler::addEvent(HexEvent::makeItemSwapRequestEvent(
        creature, itemTarget, item->getPosContainerId(), static_cast<uint32_t>(item->getPosSlotNum()),
        destination.first, static_cast<uint32_t>(destination.second), item->getProperty(HexItem::CURRENT_STACK_SIZE)));
}
