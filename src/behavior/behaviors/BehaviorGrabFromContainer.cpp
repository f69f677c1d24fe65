/*
 * Asks for a listed item to be moved out of a container on the ground into the creature's
 * inventory. grabItem checks the target, finds a free destination slot, searches the container and
 * then emits one swap request; it moves nothing itself. A step that finds nothing ends the attempt
 * without an event.
 */
#include "behavior/behaviors/BehaviorGrabFromContainer.h"

#include "HexWorld.h"
#include "behavior/ItemSlotSearch.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"
#include "items/HexItemListLibrary.h"
#include "items/HexItemReachabilityCalculator.h"

BehaviorGrabFromContainer::BehaviorGrabFromContainer(HexWorld* world, unsigned long long itemListId,
                                                     unsigned long long targetNameId)
    : BehaviorItemTargetAction(world, targetNameId), itemListId(itemListId) {}

std::pair<uint64_t, int32_t> BehaviorGrabFromContainer::getGrabTargetContainer(uint64_t containerId) const {
    return ItemSlotSearch::findFreeSlot(world, containerId, true, ItemSlotSearch::genericRule());
}

void BehaviorGrabFromContainer::grabItem() {
    if (itemTarget == 0) {
        return;
    }
    const HexItem* container = world->getItem(itemTarget);
    // Only a container lying on the terrain is searched, so one that has been picked up since it
    // was targeted is left alone.
    if (container->getLocationType() != HexItem::ON_TERRAIN) {
        return;
    }
    const std::pair<uint64_t, int32_t> destination = getGrabTargetContainer(getInventoryId());
    // Container id 0 marks a failed search, so a full inventory ends the attempt before the source
    // is searched.
    if (destination.first == 0) {
        return;
    }
    // An item is not itself its container: this id leads to the contents, and 0 means there are
    // none to search.
    const uint64_t source = container->getContainerId();
    if (source == 0) {
        return;
    }
    const HexItemReachabilityCalculator::ContainerSlot found = HexItemReachabilityCalculator::isItemListOnContainer(
        world, source, HexItemListLibrary::getInstance()->getItemList(itemListId));
    if (found.first == 0) {
        return;
    }
    // found.first may be a bag nested in the source, so the item is read from that container and
    // the request names it as the origin.
    const uint64_t itemId = world->getContainerManager()->getContainer(found.first)->getItemOnSlot(found.second);
    EventHandler::addEvent(HexEvent::makeItemSwapRequestEvent(
        creature, itemId, found.first, static_cast<uint32_t>(found.second), destination.first,
        static_cast<uint32_t>(destination.second), world->getItem(itemId)->getProperty(HexItem::CURRENT_STACK_SIZE)));
}
