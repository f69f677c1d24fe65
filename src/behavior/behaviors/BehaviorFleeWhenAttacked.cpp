/*
 * Limits the flight from the target to a period after an attack. Each attack on the creature
 * stores its tick and calls the inherited updateState(), which asks isFlightWanted() here.
 */
#include "behavior/behaviors/BehaviorFleeWhenAttacked.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

BehaviorFleeWhenAttacked::BehaviorFleeWhenAttacked(HexWorld* world) : BehaviorFleeFromTarget(world) {}

void BehaviorFleeWhenAttacked::initialize(unsigned long long creatureId, ScoreCallback scoreCallback) {
    BehaviorFleeFromTarget::initialize(creatureId, std::move(scoreCallback));
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::ATTACK_START_EVENT, HexEvent::TARGET_ID, creatureId,
        [this](HexEvent* event) { processAttackEvent(event); }, subscriptionLabel()));
}

void BehaviorFleeWhenAttacked::processAttackEvent(HexEvent*) {
    // Both fields must be set before updateState(), which reads them through isFlightWanted().
    lastAttackTick = TickHandler::getInstance()->getTick();
    attacked = true;
    updateState();
}

bool BehaviorFleeWhenAttacked::isFlightWanted() const {
    // Without the flag, the initial lastAttackTick of 0 would pass for an attack at tick 0.
    if (!attacked || world->getCreature(creature)->getTarget() == 0) {
        return false;
    }
    // After an attack at tick 1000 this holds up to tick 1499; a new attack restarts the count.
    return TickHandler::getInstance()->getTick() - lastAttackTick < FLIGHT_TICKS;
}
