/*
 * Narrows the inherited item choice to items the creature has room for, by a slot search through
 * its inventory that runs as the target constraint, and repeats the choice when the inventory
 * changes.
 */
#include "behavior/behaviors/BehaviorSetItemGrabTarget.h"

#include "HexWorld.h"
#include "behavior/ItemSlotSearch.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

BehaviorSetItemGrabTarget::BehaviorSetItemGrabTarget(HexWorld* world, unsigned long long itemListId,
                                                     unsigned long long targetNameId, int32_t detectionRadius)
    : BehaviorSetItemTarget(world, itemListId, targetNameId, detectionRadius) {}

void BehaviorSetItemGrabTarget::initialize(unsigned long long creatureId, ScoreCallback scoreCallback) {
    BehaviorSetItemTarget::initialize(creatureId, std::move(scoreCallback));
    ownSubscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::INVENTORY_UPDATE_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processInventoryUpdateEvent(event); }, subscriptionLabel()));
}

// The event's content is not needed: a slot filled or freed can change the answer of the
// constraint for other items than the one that moved.
void BehaviorSetItemGrabTarget::processInventoryUpdateEvent(HexEvent*) { updateScore(); }

bool BehaviorSetItemGrabTarget::custom_target_constraint(unsigned long long itemId) {
    const auto slotType = static_cast<HexItem::SlotType>(world->getItem(itemId)->getProperty(HexItem::SLOT_TYPE));
    // The container id alone decides: a result of (41, 0) accepts the item, (0, 0) rejects it.
    return getGrabTargetContainer(getInventoryId(), slotType).first != 0;
}

std::pair<uint64_t, int32_t> BehaviorSetItemGrabTarget::getGrabTargetContainer(uint64_t containerId,
                                                                               HexItem::SlotType slotType) const {
    // The true lets the search enter carried containers, so a full inventory with a free slot in a
    // bag still qualifies.
    return ItemSlotSearch::findFreeSlot(world, containerId, true, ItemSlotSearch::equipRule(world, slotType));
}
