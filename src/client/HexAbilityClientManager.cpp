/*
 * Keeps the last use tick of the client's abilities current: an ability use event stamps its own
 * tick on the ability, provided isAbility accepts that ability for the creature the event names.
 */
#include "client/HexAbilityClientManager.h"

#include "HexWorld.h"
#include "abilities/HexAbility.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

#include <string>

HexAbilityClientManager::HexAbilityClientManager(HexWorld* world) : world(world) {
    // The lambda holds a bare this, so the subscription must not outlive the manager.
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::ABILITY_USE_EVENT, [this](HexEvent* event) { processAbilityUseEvent(event); }, subscriptionLabel()));
}

HexAbilityClientManager::~HexAbilityClientManager() { subscriptions.clear(); }

void HexAbilityClientManager::processAbilityUseEvent(HexEvent* event) {
    const uint64_t creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const uint64_t abilityId = event->getValue<uint64_t>(HexEvent::ABILITY_ID);
    const uint32_t tick = event->getValue<uint32_t>(HexEvent::TICK);
    // A use that fails this check changes nothing.
    if (world->getCreature(creatureId)->isAbility(abilityId)) {
        world->getAbility(abilityId)->setLastUseTick(tick);
    }
}
