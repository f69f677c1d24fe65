/*
 * Tracks the listed creatures nearby in candidates and keeps a named target on one of them.
 * Proximity and look events change the set, updateScore puts a replacement into chosenTarget, and
 * setTarget writes it, either from start or at once while running. The target manager's
 * announcement comes back through processTargetSetEvent, which records knownNamedTarget and runs
 * updateScore again. This loop rests once the known target is a candidate, or once there is
 * neither a target nor a candidate.
 */
#include "behavior/behaviors/BehaviorSetCreatureTarget.h"

#include "HexWorld.h"
#include "behavior/HexCreatureTargetManager.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureListLibrary.h"
#include "events/EventDoubleFilterHandler.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "proximity/HexProximityDetector.h"

BehaviorSetCreatureTarget::BehaviorSetCreatureTarget(HexWorld* world, unsigned long long creatureListId,
                                                     unsigned long long targetNameId)
    : HexBehavior(world), creatureListId(creatureListId), targetNameId(targetNameId) {}

BehaviorSetCreatureTarget::~BehaviorSetCreatureTarget() {
    lookSubscriptions.clear();
    subscriptions.clear();
}

void BehaviorSetCreatureTarget::initialize(unsigned long long creatureId, ScoreCallback scoreCallback) {
    HexBehavior::initialize(creatureId, std::move(scoreCallback));
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::CREATURE_TARGET_SET_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processTargetSetEvent(event); }, subscriptionLabel()));
    if (HexProximityDetector* proximity = world->getProximityDetector()) {
        subscriptions.push_back(proximity->subscribeToCreatureProximityEvent(
            creatureId, SEARCH_RANGE, [this](HexEvent* event) { processCreatureProximityEvent(event); }));
    }
}

void BehaviorSetCreatureTarget::start() {
    // Set before the write, so that a choice made while the write is under way is written
    // directly. Reported as score 1 instead, it would be overwritten by the -1 at the end of
    // setTarget.
    running = true;
    setTarget();
}

void BehaviorSetCreatureTarget::stop() { running = false; }

bool BehaviorSetCreatureTarget::custom_target_constraint(unsigned long long) { return true; }

void BehaviorSetCreatureTarget::setTarget() {
    writeNamedTarget(chosenTarget);
    score = -1;
    reportScore(score);
}

void BehaviorSetCreatureTarget::writeNamedTarget(uint64_t target) {
    // Without a target manager nothing is written, yet setTarget still reports -1, so the
    // behaviour does not keep asking to run.
    if (HexCreatureTargetManager* targets = world->getCreatureTargetManager()) {
        targets->setCreatureTarget(creature, targetNameId, target);
    }
}

bool BehaviorSetCreatureTarget::isOnTargetList(uint64_t creatureId) const {
    return HexCreatureListLibrary::getInstance()
               ->getCreatureSpriteList(creatureListId)
               .count(getBaseAppearance(creatureId)) != 0;
}

uint64_t BehaviorSetCreatureTarget::getClosestTarget() const {
    const HexCoord& from = world->getCreature(creature)->getPos();
    uint64_t best = 0;
    int64_t bestDistance = 0;
    for (uint64_t candidate : candidates) {
        const int64_t distance = getTargetDistance(from, world->getCreature(candidate)->getPos());
        if (best == 0 || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

void BehaviorSetCreatureTarget::updateScore() {
    // A known target that is still a candidate is kept even when another has come nearer, so the
    // target does not flicker between two creatures. Distance matters only when a replacement is
    // needed.
    if (knownNamedTarget != 0 && candidates.count(knownNamedTarget) != 0) {
        return;
    }
    const uint64_t best = getClosestTarget();
    // After the test above, the known target is either 0 or no candidate, so the two can be equal
    // only when both are 0: nothing is named and nobody is there to name.
    if (best == knownNamedTarget) {
        return;
    }
    chosenTarget = best;
    if (running) {
        setTarget();
    } else {
        score = 1;
        reportScore(score);
    }
}

void BehaviorSetCreatureTarget::addCreatureToTargets(uint64_t creatureId) {
    // The creature is kept out of its own candidates, where its distance of 0 would win. A
    // repeated id changes nothing and needs no new choice.
    if (creatureId == creature || !candidates.insert(creatureId).second) {
        return;
    }
    updateScore();
}

void BehaviorSetCreatureTarget::removeCreatureFromTargets(uint64_t creatureId) {
    if (candidates.erase(creatureId) != 0) {
        updateScore();
    }
}

void BehaviorSetCreatureTarget::processTargetSetEvent(HexEvent* event) {
    // Every named target of the creature is announced on the one event, and
    // the last announcement counts whatever its name.
    knownNamedTarget = event->getValue<uint64_t>(HexEvent::TARGET_ID);
    updateScore();
}

void BehaviorSetCreatureTarget::processCreatureProximityEvent(HexEvent* event) {
    const HexEvent::EventType type = event->getType();
    const uint64_t other = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    if (type == HexEvent::CREATURE_ENTER_PROXIMITY_EVENT) {
        if (other != creature) {
            // Creatures that are not on the list are watched too, because a change of looks can
            // put them on it while they stay in range.
            lookSubscriptions.prefetch(other);
            lookSubscriptions.set(
                other, EventHandler::getInstance()->getDoubleFilterHandler()->watch<uint64_t, HexCreature::Property>(
                           HexEvent::CREATURE_UPDATE_PROPERTY_EVENT, HexEvent::CREATURE_ID, other,
                           HexEvent::CREATURE_PROPERTY_TYPE, HexCreature::GRAPHICS_ID,
                           [this](HexEvent* look) { processLookChangeEvent(look); }, subscriptionLabel()));
        }
        if (isOnTargetList(other)) {
            addCreatureToTargets(other);
        }
    } else if (type == HexEvent::CREATURE_LEFT_PROXIMITY_EVENT) {
        // The watch ends with the stay in range; left in place, a later change of looks could
        // bring a distant creature back into candidates.
        lookSubscriptions.erase(other);
        removeCreatureFromTargets(other);
    }
}

void BehaviorSetCreatureTarget::processLookChangeEvent(HexEvent* event) {
    if (event->getValue<HexCreature::PropertyType>(HexEvent::CREATURE_PROPERTY_TYPE_TYPE) !=
        HexCreature::EFFECTIVE_PROPERTIES) {
        return;
    }
    const uint64_t changed = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    candidates.erase(changed);
    if (isOnTargetList(changed)) {
        candidates.insert(changed);
    }
    HexCreatureTargetManager* targets = world->getCreatureTargetManager();
    // A named target that changes its looks is cleared even if it is still listed, since
    // updateScore would keep it as a known candidate. The manager is asked for this target name
    // because knownNamedTarget may hold the target of another name.
    if (targets != nullptr && targets->getCreatureTarget(creature, targetNameId) == changed) {
        // The announcement of the cleared target brings a fresh choice.
        writeNamedTarget(0);
        return;
    }
    updateScore();
}
