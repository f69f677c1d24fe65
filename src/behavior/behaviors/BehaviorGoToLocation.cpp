/*
 * Links a creature's long-distance mover to the decisions of a subclass. The mover reports the end
 * of a trip to endPath, which records a failure and arms a one-tick subscription; when that fires,
 * updateState chooses the next trip, provided the behaviour is still active. Scores pass through
 * updateScore, which filters out repeats.
 */
#include "behavior/behaviors/BehaviorGoToLocation.h"

#include "TickHandler.h"
#include "behavior/HexCreatureMover.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

// The mover made here serves creature 0 as a placeholder, so the pointer can be used before
// initialize replaces it with one for the real creature.
BehaviorGoToLocation::BehaviorGoToLocation(HexWorld* world)
    : HexBehavior(world),
      mover(std::make_unique<HexCreatureMover>(0, world, [this](bool arrived) { endPath(arrived); })) {}

BehaviorGoToLocation::~BehaviorGoToLocation() {
    pendingRecheck.reset();
    pendingUpdate.reset();
    mover.reset();
}

void BehaviorGoToLocation::initialize(unsigned long long creatureId, ScoreCallback scoreCallback) {
    HexBehavior::initialize(creatureId, std::move(scoreCallback));
    mover = std::make_unique<HexCreatureMover>(creatureId, world, [this](bool arrived) { endPath(arrived); });
}

void BehaviorGoToLocation::start() {
    active = true;
    mover->start();
    updateState();
}

void BehaviorGoToLocation::stop() {
    active = false;
    mover->stop();
}

void BehaviorGoToLocation::updateScore(int s) {
    if (s == score) {
        return;
    }
    // Stored before the report, so a nested call with the same score from inside the callback
    // returns at once.
    score = s;
    if (callback) {
        reportScore(s);
    }
}

void BehaviorGoToLocation::endPath(bool arrived) {
    if (!arrived) {
        failed = true;
    }
    scheduleUpdate();
}

void BehaviorGoToLocation::scheduleUpdate() {
    if (pendingUpdate) {
        return;
    }
    pendingUpdate = EventHandler::subscribeToTickEvent(
        TickHandler::getInstance()->getTick() + 1, [this](HexEvent* event) { processTickUpdateEvent(event); },
        subscriptionLabel());
}

void BehaviorGoToLocation::processTickUpdateEvent(HexEvent*) {
    // Released before updateState: while the handle is set, scheduleUpdate returns early and a
    // trip ending during the decision would get no follow-up.
    pendingUpdate.reset();
    if (active) {
        updateState();
    }
}

void BehaviorGoToLocation::scheduleRecheck() {
    // Unlike the one-tick update, this does not look at active, so a stopped behaviour can raise
    // its score again.
    pendingRecheck = EventHandler::subscribeToTickEvent(
        TickHandler::getInstance()->getTick() + RECHECK_TICKS, [this](HexEvent*) { updateState(); },
        subscriptionLabel());
}

std::string BehaviorGoToLocation::getDebugDetail() const {
    return "PathMoverId: " + std::to_string(mover->getPathMoverId());
}
