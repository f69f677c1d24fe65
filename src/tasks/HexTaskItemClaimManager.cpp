/*
 * Keeps a table, by city and then item, of the claim id that holds each item, and pairs a new
 * claim with a watch on the erasure of the task of that id. A claim is taken only when the lookup
 * reads 0. It ends through clearItemClaim, called by the watch or directly, which sets the entry
 * back to 0, or by the item's deletion, which removes the entry.
 */
#include "tasks/HexTaskItemClaimManager.h"

#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

HexTaskItemClaimManager::HexTaskItemClaimManager() {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::ITEM_DELETED_EVENT, [this](HexEvent* event) { processItemDeletedEvent(event); },
        subscriptionLabel()));
}

HexTaskItemClaimManager::~HexTaskItemClaimManager() {
    subscriptions.clear();
    claimSubscriptions.clear();
}

bool HexTaskItemClaimManager::claimItem(uint64_t itemId, uint64_t cityId, uint64_t claimId) {
    if (cityId == 0) {
        return true;
    }
    const uint64_t current = getItemClaim(itemId, cityId);
    // Repeating a claim changes nothing and makes no second watch.
    if (current == claimId) {
        return true;
    }
    if (current != 0) {
        return false;
    }
    claims[cityId][itemId] = claimId;
    claimSubscriptions[claimId][itemId] = EventHandler::subscribeToFilteredEvent<unsigned long long>(
        HexEvent::TASK_ERASED_EVENT, HexEvent::TASK_ID, claimId,
        [this, itemId, cityId, claimId](HexEvent*) { clearItemClaim(itemId, cityId, claimId); },
        subscriptionLabel());
    return true;
}

uint64_t HexTaskItemClaimManager::getItemClaim(uint64_t itemId, uint64_t cityId) const {
    auto city = claims.find(cityId);
    if (city == claims.end()) {
        return 0;
    }
    auto item = city->second.find(itemId);
    return item == city->second.end() ? 0 : item->second;
}

void HexTaskItemClaimManager::clearItemClaim(uint64_t itemId, uint64_t cityId, uint64_t claimId) {
    // Checking the holder first keeps operator[] from adding entries for unknown cities or items;
    // id 0 is excluded because an unclaimed item also reads as 0.
    if (claimId != 0 && getItemClaim(itemId, cityId) == claimId) {
        claims[cityId][itemId] = 0;
    }
    // Often called from the very watch dropped here; the bus keeps the running
    // callable alive until its dispatch ends.
    auto held = claimSubscriptions.find(claimId);
    if (held == claimSubscriptions.end()) {
        return;
    }
    held->second.erase(itemId);
    if (held->second.empty()) {
        claimSubscriptions.erase(held);
    }
}

void HexTaskItemClaimManager::processItemDeletedEvent(HexEvent* event) {
    const uint64_t itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    // The claim's watch is left in place; when it fires later, the lookup reads 0 and only the
    // watch is dropped.
    for (auto& [cityId, items] : claims) {
        items.erase(itemId);
    }
}
