#include "abilities/HeldStatEffect.h"

#include "HexWorld.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"

#include <string>

HeldStatEffect::HeldStatEffect(HexWorld* world, uint64_t abilityId, const HexCreature::StatEffect& effect)
    : world(world), abilityId(abilityId), effect(effect) {
    updateSubscription = EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::ABILITY_UPDATE_EVENT, HexEvent::ABILITY_ID, abilityId,
        [this](HexEvent* event) { processAbilityUpdateEvent(event); },
        "HeldStatEffect:" + std::to_string(__LINE__));
}

HeldStatEffect::~HeldStatEffect() {
    if (ownerId == 0 || world == nullptr) {
        return;
    }
    // The owner may be gone already; the shared placeholder is never changed.
    HexCreature* owner = world->getCreatureThreadSafe(ownerId);
    if (owner != HexCreature::getInvalidCreature()) {
        owner->removeStatEffect(abilityId);
    }
}

void HeldStatEffect::processAbilityUpdateEvent(HexEvent* event) {
    const uint64_t creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    if (world == nullptr) {
        return;
    }
    HexCreature* creature = world->getCreature(creatureId);
    const bool has = creature->isAbility(abilityId);
    if (has && creatureId != ownerId) {
        creature->addStatEffect(abilityId, effect);
        ownerId = creatureId;
    } else if (!has && creatureId == ownerId) {
        creature->removeStatEffect(abilityId);
        ownerId = 0;
    }
}
