/*
 * Runs a cycle of waiting and offering. A target event arms a tick subscription in pendingOffer;
 * when its tick comes, the next wait is armed and score 1 is reported, and start() posts the
 * rotation and reports -1. Waiting does not depend on score, so an offer not taken up stands while
 * further waits pass.
 */
#include "behavior/behaviors/BehaviorFaceTarget.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "random/HexRandom.h"

#include <algorithm>

BehaviorFaceTarget::BehaviorFaceTarget(HexWorld* world, int delaySpread)
    : HexBehavior(world), delaySpread(std::max(3, delaySpread)) {}

BehaviorFaceTarget::~BehaviorFaceTarget() {
    pendingOffer.reset();
    subscriptions.clear();
}

void BehaviorFaceTarget::initialize(unsigned long long creatureId, ScoreCallback scoreCallback) {
    HexBehavior::initialize(creatureId, std::move(scoreCallback));
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::TARGET_SET_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processTargetSetEvent(event); }, subscriptionLabel()));
}

void BehaviorFaceTarget::processTargetSetEvent(HexEvent* event) {
    if (event->getValue<uint64_t>(HexEvent::TARGET_ID) == 0) {
        pendingOffer.reset();
        return;
    }
    scheduleRandomDelay();
}

void BehaviorFaceTarget::scheduleRandomDelay() {
    // A spread of 10 gives a third of 3, so 3 to 9 ticks with the middle values likeliest; the
    // minimum spread of 3 gives exactly 3.
    const int32_t third = delaySpread / 3;
    uint32_t delay = 0;
    for (int i = 0; i < 3; ++i) {
        delay += static_cast<uint32_t>(HexRandom::getUniformInt(1, third));
    }
    // Assigning destroys the former subscription, so at most one wait is held.
    pendingOffer = EventHandler::subscribeToTickEvent(
        TickHandler::getInstance()->getTick() + delay, [this](HexEvent* event) { processTickEvent(event); },
        subscriptionLabel());
}

void BehaviorFaceTarget::processTickEvent(HexEvent*) {
    scheduleRandomDelay();
    updateScore();
}

void BehaviorFaceTarget::updateScore() {
    if (score != 1) {
        score = 1;
        reportScore(1);
    }
}

void BehaviorFaceTarget::start() {
    faceTarget();
    score = -1;
    reportScore(-1);
}

void BehaviorFaceTarget::faceTarget() {
    const HexCreature* self = world->getCreature(creature);
    const uint64_t target = self->getTarget();
    // Clearing the target drops the wait but leaves score as it is, so start() can still come with
    // no target.
    if (target == 0) {
        return;
    }
    // Target minus self points towards the target; swapped, the creature would turn its back.
    const HexCoord offset = world->getCreature(target)->getPos() - self->getPos();
    const HexCoord2d::HexDirection direction = HexCoord2d::directionFromHexCoord2d(HexCoord2d(offset));
    EventHandler::addEvent(HexEvent::makeCreatureRotateRequestEvent(creature, direction));
}
