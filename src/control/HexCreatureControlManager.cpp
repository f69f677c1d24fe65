/*
 * Keeps the id of the creature that this process's player controls in step with the control events
 * on the bus. The constructor subscribes the handler, which passes each event through
 * isOwnControlEvent and stores the creature id of those that qualify.
 */
#include "control/HexCreatureControlManager.h"

#include "Diagnostics.h"
#include "HexWorld.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

HexCreatureControlManager::HexCreatureControlManager(HexWorld* world) : world(world) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_CONTROL_EVENT, [this](HexEvent* event) { processCreatureControlEvent(event); },
        subscriptionLabel()));
}

// Defined here because the header only forward-declares EventSubscription, and unique_ptr needs
// the complete type to delete it.
HexCreatureControlManager::~HexCreatureControlManager() = default;

void HexCreatureControlManager::processCreatureControlEvent(HexEvent* event) {
    // A remote player's control on a server leaves this process's player alone.
    if (!isOwnControlEvent(world, event)) {
        return;
    }
    // The id is stored without a lookup in the world, so an event carrying 0 releases control.
    controlled_creature_id = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    DiagnosticLine("HexCreatureControlManager", "processCreatureControlEvent", __LINE__)
        .value("controlled_creature_id", controlled_creature_id);
}

bool HexCreatureControlManager::isOwnControlEvent(const HexWorld* world, HexEvent* event) {
    const auto connectionId = event->getValue<uint64_t>(HexEvent::CONNECTION_ID);
    return world == nullptr || !world->isServer() || connectionId == 0;
}
