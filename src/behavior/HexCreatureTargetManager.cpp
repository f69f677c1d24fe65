/*
 * Keeps a two-level map from creature and target name to a target id and hands an event to the bus
 * after each write, so the map already holds the new value when a listener looks. Reads and the
 * clean-up on a creature's destruction work on the same map.
 */
#include "behavior/HexCreatureTargetManager.h"

#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

HexCreatureTargetManager::HexCreatureTargetManager() {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_DESTROYED_EVENT, [this](HexEvent* event) { processCreatureDestroyedEvent(event); },
        subscriptionLabel()));
}

HexCreatureTargetManager::~HexCreatureTargetManager() { subscriptions.clear(); }

void HexCreatureTargetManager::setCreatureTarget(uint64_t creatureId, uint64_t targetNameId, uint64_t targetId) {
    targets[creatureId][targetNameId] = targetId;
    EventHandler::addEvent(HexEvent::makeCreatureTargetSetEvent(creatureId, targetNameId, targetId));
}

uint64_t HexCreatureTargetManager::getCreatureTarget(uint64_t creatureId, uint64_t targetNameId) const {
    auto names = targets.find(creatureId);
    if (names == targets.end()) {
        return 0;
    }
    // Both levels use find, since operator[] would insert an entry and make hasTargets answer true
    // after a mere read.
    auto found = names->second.find(targetNameId);
    return found == names->second.end() ? 0 : found->second;
}

void HexCreatureTargetManager::processCreatureDestroyedEvent(HexEvent* event) {
    targets.erase(event->getValue<uint64_t>(HexEvent::CREATURE_ID));
}
