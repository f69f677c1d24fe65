/*
 * Scores and carries out the pick-up of an item straight into a fitting inventory slot. The slot
 * type noted when a target is stored feeds the slot search, and each successful scoring leaves its
 * slot for equipItem to use. Acting only files a request event; the item is not moved here.
 */
#include "behavior/behaviors/BehaviorEquipItem.h"

#include "HexWorld.h"
#include "behavior/ItemSlotSearch.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

BehaviorEquipItem::BehaviorEquipItem(HexWorld* world, unsigned long long targetNameId)
    : BehaviorItemTargetAction(world, targetNameId) {}

void BehaviorEquipItem::subscribeMore() {
    // Read before subscribing because the id is the event filter, and scoring searches the same
    // container.
    inventoryId = getInventoryId();
    ownSubscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::CONTAINER_UPDATE_EVENT, HexEvent::CONTAINER_ID, inventoryId,
        [this](HexEvent* event) { processContainerUpdateEvent(event); }, subscriptionLabel()));
}

void BehaviorEquipItem::storeTarget(uint64_t nameId, uint64_t itemId) {
    BehaviorItemTargetAction::storeTarget(nameId, itemId);
    itemSlotType = static_cast<HexItem::SlotType>(world->getItem(itemId)->getProperty(HexItem::SLOT_TYPE));
}

void BehaviorEquipItem::processContainerUpdateEvent(HexEvent*) { updateScore(); }

std::pair<bool, int32_t> BehaviorEquipItem::getEquipTargetIndex(uint64_t containerId) const {
    const ItemSlotSearch::Slot slot =
        ItemSlotSearch::findFreeSlot(world, containerId, false, ItemSlotSearch::equipRule(world, itemSlotType));
    // The container id tells success, not the slot, because slot 0 is a valid result: (8, 0)
    // becomes (true, 0).
    return {slot.first != 0, slot.second};
}

int BehaviorEquipItem::computeScore() {
    if (!isReachable(itemTarget)) {
        return -1;
    }
    const std::pair<bool, int32_t> found = getEquipTargetIndex(inventoryId);
    if (!found.first) {
        return -1;
    }
    equipSlot = found.second;
    return 1;
}

void BehaviorEquipItem::equipItem() {
    if (itemTarget == 0) {
        return;
    }
    const HexItem* item = world->getItem(itemTarget);
    // The item may have left the ground since the last scoring, and the request needs its terrain
    // position.
    if (item->getLocationType() != HexItem::ON_TERRAIN) {
        return;
    }
    // The count is the current stack size, so a stack of 30 is asked for whole.
    EventHandler::addEvent(HexEvent::makeItemPickRequestEvent(creature, itemTarget, item->getPosTerrain(), inventoryId,
                                                              static_cast<uint32_t>(equipSlot),
                                                              item->getProperty(HexItem::CURRENT_STACK_SIZE)));
}
