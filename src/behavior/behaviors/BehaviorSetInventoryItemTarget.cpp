/*
 * Collects listed items from inventory updates into the inherited candidates and passes a random
 * one to the inherited choose, drawing again only when the current choice is no longer among them.
 */
#include "behavior/behaviors/BehaviorSetInventoryItemTarget.h"

#include "HexWorld.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexItem.h"
#include "items/HexItemListLibrary.h"
#include "random/HexRandom.h"

BehaviorSetInventoryItemTarget::BehaviorSetInventoryItemTarget(HexWorld* world, unsigned long long itemListId,
                                                               unsigned long long targetNameId)
    : BehaviorItemTargetSetter(world, targetNameId), itemListId(itemListId) {}

void BehaviorSetInventoryItemTarget::initialize(unsigned long long creatureId, ScoreCallback scoreCallback) {
    HexBehavior::initialize(creatureId, std::move(scoreCallback));
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::INVENTORY_UPDATE_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processInventoryUpdateEvent(event); }, subscriptionLabel()));
}

bool BehaviorSetInventoryItemTarget::isListed(uint64_t itemId) const {
    // Id 0 stands for no item and must not reach the item lookup below.
    if (itemId == 0) {
        return false;
    }
    const uint64_t type = static_cast<uint64_t>(world->getItem(itemId)->getProperty(HexItem::TYPE));
    return HexItemListLibrary::getInstance()->getItemList(itemListId).count(type) != 0;
}

void BehaviorSetInventoryItemTarget::processInventoryUpdateEvent(HexEvent* event) {
    const uint64_t newItem = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    const uint64_t oldItem = event->getValue<uint64_t>(HexEvent::OLD_ITEM_ID);
    // The arriving item is added before the old one is removed, so a swap can choose it. With 4
    // chosen, an update with new item 9 and old item 4 first keeps 4 from {4, 9}, then draws 9
    // from {9}.
    if (isListed(newItem) && candidates.insert(newItem).second) {
        updateScore();
    }
    if (isListed(oldItem)) {
        candidates.erase(oldItem);
        updateScore();
    }
}

void BehaviorSetInventoryItemTarget::updateScore() {
    const uint64_t current = getChosenItem();
    if (current != 0 && candidates.count(current) != 0) {
        return;
    }
    // With no candidates left the choice becomes 0, and the random draw is not asked to pick from
    // an empty set.
    choose(candidates.empty() ? 0 : HexRandom::randFromSet(candidates));
}
