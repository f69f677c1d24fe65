/*
 * Keeps a creature circling its target near the edge of its attack range and scores how well it is
 * placed. Starting arms a random tick timer; each time it fires, one sidestep round the target is
 * tried and the timer is armed again, until the behaviour is stopped. Scoring runs apart from
 * that: once initialized, the creature's own move events and the target's position updates trigger
 * it, reporting 1 in position and -1 out of it. Both halves share orbitDistance, which each step
 * towards a target refreshes.
 */
#include "behavior/behaviors/BehaviorMoveOnTarget.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "pathfinding/HexSuperPathFinder.h"
#include "random/HexRandom.h"

#include <algorithm>
#include <cstdlib>

BehaviorMoveOnTarget::BehaviorMoveOnTarget(HexWorld* world, int maxDelay)
    : HexBehavior(world), maxDelay(std::max(1, maxDelay)) {}

BehaviorMoveOnTarget::~BehaviorMoveOnTarget() {
    recheckTimer.reset();
    stepTimer.reset();
    targetMoves.reset();
    subscriptions.clear();
}

// One hex less than the attack range, but at least 1: a range of 5 gives 4, a range of 1 gives 1.
int32_t BehaviorMoveOnTarget::readOrbitDistance() const {
    const int32_t range =
        world->getCreature(creature)->getProperty(HexCreature::ATTACK_RANGE, HexCreature::EFFECTIVE_PROPERTIES);
    return std::max(1, range - 1);
}

void BehaviorMoveOnTarget::initialize(unsigned long long creatureId, ScoreCallback scoreCallback) {
    HexBehavior::initialize(creatureId, std::move(scoreCallback));
    const auto onSelf = [this, creatureId](HexEvent::EventType type, std::function<void(HexEvent*)> handler) {
        subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
            type, HexEvent::CREATURE_ID, creatureId, std::move(handler), subscriptionLabel()));
    };
    onSelf(HexEvent::TARGET_SET_EVENT, [this](HexEvent* event) { processTargetSetEvent(event); });
    onSelf(HexEvent::CREATURE_START_MOVE_EVENT, [this](HexEvent*) { updateScore(); });
    onSelf(HexEvent::CREATURE_END_MOVE_EVENT, [this](HexEvent*) { updateScore(); });
    onSelf(HexEvent::CREATURE_MOVE_BLOCKED_EVENT, [this](HexEvent*) { updateScore(); });
    orbitDistance = readOrbitDistance();
}

void BehaviorMoveOnTarget::start() { scheduleRandomDelay(); }

// Ends only the stepping; the other subscriptions stay, so the score is still kept up to date.
void BehaviorMoveOnTarget::stop() { stepTimer.reset(); }

void BehaviorMoveOnTarget::processTargetSetEvent(HexEvent* event) {
    const uint64_t target = event->getValue<uint64_t>(HexEvent::TARGET_ID);
    if (target == 0) {
        targetMoves.reset();
    } else {
        // Assigning replaces the subscription to the former target, whose moves no longer matter.
        targetMoves = EventHandler::subscribeToFilteredEvent<uint64_t>(
            HexEvent::CREATURE_UPDATE_POS_EVENT, HexEvent::CREATURE_ID, target, [this](HexEvent*) { updateScore(); },
            subscriptionLabel());
    }
    updateScore();
}

void BehaviorMoveOnTarget::scheduleRandomDelay() {
    const uint32_t pause = static_cast<uint32_t>(HexRandom::getUniformInt(1, maxDelay));
    stepTimer = EventHandler::subscribeToTickEvent(
        TickHandler::getInstance()->getTick() + pause, [this](HexEvent* event) { processTickEvent(event); },
        subscriptionLabel());
}

void BehaviorMoveOnTarget::processTickEvent(HexEvent*) {
    makeOnTargetMove();
    // Armed again even when no step was possible, or the circling would end there.
    scheduleRandomDelay();
}

void BehaviorMoveOnTarget::makeOnTargetMove() {
    const HexCreature* self = world->getCreature(creature);
    const uint64_t target = self->getTarget();
    if (target == 0) {
        return;
    }
    orbitDistance = readOrbitDistance();
    const HexCoord offset = world->getCreature(target)->getPos() - self->getPos();
    const int towards = static_cast<int>(HexCoord2d::directionFromHexCoord2d(HexCoord2d(offset)));
    const int r = HexRandom::getUniformInt(0, 1);
    // The two directions beside the straight one, in random order: towards 0 gives 5 then 1 for r
    // = 0, and 1 then 5 for r = 1. Adding 6 keeps the remainder from going negative.
    const int candidates[2] = {(towards + 2 * r - 1 + 6) % 6, (towards + 1 - 2 * r + 6) % 6};
    for (int candidate : candidates) {
        const auto direction = static_cast<HexCoord2d::HexDirection>(candidate);
        if (!HexSuperPathFinder::isMoveForbidden(world, creature, direction)) {
            EventHandler::addEvent(HexEvent::makeCreatureMoveRequestEvent(creature, direction));
            return;
        }
    }
}

void BehaviorMoveOnTarget::updateScore() {
    const HexCreature* self = world->getCreature(creature);
    const uint64_t target = self->getTarget();
    bool inPosition = false;
    if (target != 0) {
        // In MOVE_STATE 1 the position from getTargetPos counts instead of the present one.
        const HexCoord pos = self->getProperty(HexCreature::MOVE_STATE, HexCreature::EFFECTIVE_PROPERTIES) == 1
                                 ? self->getTargetPos()
                                 : self->getPos();
        const HexCoord targetPos = world->getCreature(target)->getPos();
        // The flat distance must match exactly, while the height may differ by up to
        // orbitDistance.
        inPosition = pos.getDistance2d(targetPos) == orbitDistance && std::abs(pos.z - targetPos.z) <= orbitDistance;
    }
    if (inPosition) {
        if (score != 1) {
            dropPending = false;
            score = 1;
            reportScore(1);
        }
        return;
    }
    if (score == -1) {
        return;
    }
    // With a drop pending, the next look out of position reports it, whether a timer or an event
    // caused that look.
    if (dropPending) {
        dropPending = false;
        score = -1;
        reportScore(-1);
        return;
    }
    // The timer ensures another look even if no move event comes.
    recheckTimer = EventHandler::subscribeToTickEvent(
        TickHandler::getInstance()->getTick() + RECHECK_TICKS, [this](HexEvent*) { updateScore(); },
        subscriptionLabel());
    dropPending = true;
}
