/*
 * Holds a map from item id to creature id that callers fill through setCreator and a deletion
 * event empties entry by entry.
 */
#include "items/HexItemCreatorManager.h"

#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

#include <string>

HexItemCreatorManager::HexItemCreatorManager() {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::ITEM_DELETED_EVENT, [this](HexEvent* event) { processItemDeletedEvent(event); },
        subscriptionLabel()));
}

// Defined here because destroying the subscriptions needs the full EventSubscription type, which
// the header only declares.
HexItemCreatorManager::~HexItemCreatorManager() = default;

void HexItemCreatorManager::setCreator(uint64_t itemId, uint64_t creatureId) { creators[itemId] = creatureId; }

uint64_t HexItemCreatorManager::getCreator(uint64_t itemId) const {
    auto found = creators.find(itemId);
    return found == creators.end() ? 0 : found->second;
}

void HexItemCreatorManager::processItemDeletedEvent(HexEvent* event) {
    // Erasing an id without an entry does nothing.
    creators.erase(event->getValue<uint64_t>(HexEvent::ITEM_ID));
}
