/*
 * Adds a health condition to the flight from the target. Updates of current or maximum health lead
 * to the inherited updateState(), which asks isFlightWanted() here and then aims the mover or
 * clears its aim. Nothing is remembered between calls: both health values are read afresh each
 * time.
 */
#include "behavior/behaviors/BehaviorFleeOnLowHealth.h"

#include "HexWorld.h"
#include "creatures/HexCreature.h"
#include "events/EventDoubleFilterHandler.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

BehaviorFleeOnLowHealth::BehaviorFleeOnLowHealth(HexWorld* world, int threshold)
    : BehaviorFleeFromTarget(world), threshold(threshold) {}

void BehaviorFleeOnLowHealth::initialize(unsigned long long creatureId, ScoreCallback scoreCallback) {
    BehaviorFleeFromTarget::initialize(creatureId, std::move(scoreCallback));
    // Maximum health counts too: at threshold 25, a rise from 50 to 60 lifts the limit from 12 to
    // 15, so a creature at 13 starts to flee without losing health.
    for (HexCreature::Property watched : {HexCreature::CURRENT_HEALTH, HexCreature::MAX_HEALTH}) {
        subscriptions.push_back(
            EventHandler::getInstance()->getDoubleFilterHandler()->subscribe<uint64_t, HexCreature::Property>(
                HexEvent::CREATURE_UPDATE_PROPERTY_EVENT, HexEvent::CREATURE_ID, creatureId,
                HexEvent::CREATURE_PROPERTY_TYPE, watched,
                [this](HexEvent* event) { processUpdatePropertyEvent(event); }, subscriptionLabel()));
    }
}

void BehaviorFleeOnLowHealth::processUpdatePropertyEvent(HexEvent*) { updateState(); }

bool BehaviorFleeOnLowHealth::isFlightWanted() const {
    const HexCreature* self = world->getCreature(creature);
    if (self->getTarget() == 0) {
        return false;
    }
    const int32_t current = self->getProperty(HexCreature::CURRENT_HEALTH, HexCreature::EFFECTIVE_PROPERTIES);
    const int32_t maximum = self->getProperty(HexCreature::MAX_HEALTH, HexCreature::EFFECTIVE_PROPERTIES);
    // In 64 bits, so a large maximum cannot wrap into a negative limit.
    const int64_t limit = static_cast<int64_t>(maximum) * threshold / 100;
    return current < limit;
}
