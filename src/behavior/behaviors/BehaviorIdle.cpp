/*
 * Makes a creature wander by a self-renewing timer: start arms a random delay, and when it fires
 * the next delay is armed and a step requested. The single handle pendingStep keeps the cycle
 * alive, so dropping it in stop or the destructor ends the wandering.
 */
#include "behavior/behaviors/BehaviorIdle.h"

#include "TickHandler.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "pathfinding/HexSuperPathFinder.h"
#include "random/HexRandom.h"

#include <algorithm>

BehaviorIdle::BehaviorIdle(HexWorld* world, int maxDelay) : HexBehavior(world), maxDelay(std::max(1, maxDelay)) {}

BehaviorIdle::~BehaviorIdle() { pendingStep.reset(); }

void BehaviorIdle::start() { scheduleRandomDelay(); }

void BehaviorIdle::stop() { pendingStep.reset(); }

void BehaviorIdle::scheduleRandomDelay() {
    // Drawn anew for each step; with a maximum of 1 the creature tries to step every tick.
    const uint32_t delay = static_cast<uint32_t>(HexRandom::getUniformInt(1, maxDelay));
    pendingStep = EventHandler::subscribeToTickEvent(
        TickHandler::getInstance()->getTick() + delay, [this](HexEvent* event) { processTickEvent(event); },
        subscriptionLabel());
}

void BehaviorIdle::processTickEvent(HexEvent*) {
    // Armed independently of the move, so a blocked creature, for which no direction is found,
    // still gets its next try.
    scheduleRandomDelay();
    makeRandomMove();
}

void BehaviorIdle::makeRandomMove() {
    if (const auto direction = HexSuperPathFinder::pickRandomAllowedDirection(world, creature)) {
        EventHandler::addEvent(HexEvent::makeCreatureMoveRequestEvent(creature, *direction));
    }
}
