/*
 * Keeps a two-level map from creature and target name to an item id, written before the matching
 * event goes to the bus. Two subscriptions prune it: a destroyed creature loses its whole inner
 * map, while a deleted item has to be searched for under every creature, because the map is keyed
 * by holder and not by item.
 */
#include "behavior/HexItemTargetManager.h"

#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

#include <iterator>

HexItemTargetManager::HexItemTargetManager() {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::ITEM_DELETED_EVENT, [this](HexEvent* event) { processItemDeletedEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_DESTROYED_EVENT, [this](HexEvent* event) { processCreatureDestroyedEvent(event); },
        subscriptionLabel()));
}

HexItemTargetManager::~HexItemTargetManager() { subscriptions.clear(); }

void HexItemTargetManager::setItemTarget(uint64_t creatureId, uint64_t targetNameId, uint64_t itemId) {
    targets[creatureId][targetNameId] = itemId;
    EventHandler::addEvent(HexEvent::makeItemTargetSetEvent(creatureId, targetNameId, itemId));
}

uint64_t HexItemTargetManager::getItemTarget(uint64_t creatureId, uint64_t targetNameId) const {
    auto names = targets.find(creatureId);
    if (names == targets.end()) {
        return 0;
    }
    auto found = names->second.find(targetNameId);
    return found == names->second.end() ? 0 : found->second;
}

void HexItemTargetManager::processItemDeletedEvent(HexEvent* event) {
    const uint64_t itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    for (auto& [creatureId, names] : targets) {
        for (auto entry = names.begin(); entry != names.end();) {
            // Erasing invalidates the current iterator, so the loop goes on from the one erase
            // returns. One creature may hold the item under several names, so the scan does not
            // stop at the first match.
            entry = entry->second == itemId ? names.erase(entry) : std::next(entry);
        }
    }
}

void HexItemTargetManager::processCreatureDestroyedEvent(HexEvent* event) {
    targets.erase(event->getValue<uint64_t>(HexEvent::CREATURE_ID));
}
