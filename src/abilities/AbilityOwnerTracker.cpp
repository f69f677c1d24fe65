/*
 * Keeps one owner id and runs the enter and leave steps around its changes. Updates of the
 * followed ability reach the holder rule through the event handler, while moveTo sets the owner
 * directly; both work on the same id, where 0 stands for no owner.
 */
#include "abilities/AbilityOwnerTracker.h"

#include "HexWorld.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

#include <utility>

AbilityOwnerTracker::AbilityOwnerTracker(OwnerStep enter, OwnerStep leave)
    : enter(std::move(enter)), leave(std::move(leave)) {}

AbilityOwnerTracker::~AbilityOwnerTracker() = default;

void AbilityOwnerTracker::followHolder(HexWorld* holderWorld, uint64_t followedAbilityId) {
    world = holderWorld;
    abilityId = followedAbilityId;
    updateSubscription = EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::ABILITY_UPDATE_EVENT, HexEvent::ABILITY_ID, abilityId,
        [this](HexEvent* event) { processAbilityUpdateEvent(event); }, subscriptionLabel());
}

void AbilityOwnerTracker::processAbilityUpdateEvent(HexEvent* event) {
    if (world == nullptr) {
        return;
    }
    const uint64_t creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    processHolderUpdate(creatureId, world->getCreature(creatureId)->isAbility(abilityId));
}

void AbilityOwnerTracker::processHolderUpdate(uint64_t creatureId, bool holds) {
    // With owner 7, an update saying 9 holds the ability makes 9 the owner; a later one saying 7
    // lost it matches neither branch.
    if (holds && creatureId != ownerId) {
        ownerId = creatureId;
        if (enter) {
            enter(creatureId);
        }
    } else if (!holds && creatureId == ownerId && ownerId != 0) {
        // Cleared before the step runs, so getOwnerId() already gives 0 inside leave; in moveTo it
        // still gives the old owner there.
        ownerId = 0;
        if (leave) {
            leave(creatureId);
        }
    }
}

void AbilityOwnerTracker::moveTo(uint64_t newOwnerId) {
    if (newOwnerId == ownerId) {
        return;
    }
    // The old owner loses what it held before the new one gains anything.
    if (ownerId != 0 && leave) {
        leave(ownerId);
    }
    // Stored before enter, so the step sees the new owner.
    ownerId = newOwnerId;
    if (newOwnerId != 0 && enter) {
        enter(newOwnerId);
    }
}
