/*
 * Keeps a running count per creature type, adding one on a creation event and taking one off on a
 * destruction event. Both handlers read the type from the world at dispatch, so the creature must
 * still be held there when its destruction is handled, and its effective type must be the same
 * both times for the two to cancel out.
 */
#include "creatures/HexPopulationManager.h"

#include "HexWorld.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

namespace {} // namespace

HexPopulationManager::HexPopulationManager(HexWorld* world) : world(world) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_CREATED_EVENT, [this](HexEvent* event) { processCreatureCreatedEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_DESTROYED_EVENT, [this](HexEvent* event) { processCreatureDestroyedEvent(event); },
        subscriptionLabel()));
}

HexPopulationManager::~HexPopulationManager() = default;

uint64_t HexPopulationManager::creatureTypeOf(HexEvent* event) const {
    const uint64_t creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    // Widened with its sign, as every creature type id read from a property is.
    const int32_t type =
        world->getCreature(creatureId)->getProperty(HexCreature::TYPE, HexCreature::EFFECTIVE_PROPERTIES);
    return static_cast<uint64_t>(static_cast<int64_t>(type));
}

void HexPopulationManager::processCreatureCreatedEvent(HexEvent* event) { ++populations[creatureTypeOf(event)]; }

void HexPopulationManager::processCreatureDestroyedEvent(HexEvent* event) {
    // An unseen type is entered with 0, and the test below then keeps the unsigned count from
    // wrapping to 4294967295.
    uint32_t& count = populations[creatureTypeOf(event)];
    if (count > 0) {
        --count;
    }
}

uint32_t HexPopulationManager::getCreatureTypePopulation(uint64_t creatureTypeId) {
    return populations[creatureTypeId];
}
