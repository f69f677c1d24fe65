/*
 * Follows a chain of subscriptions from nearby creatures to a target request. Proximity events add
 * and remove one attack watch per creature in watchedCreatures; an attack seen by a watch passes
 * the friend test in processAttackEvent and sets chosenAttacker; updateScore then either requests
 * it, raises the score or withdraws the offer. setTarget copies the choice to requestedTarget,
 * which processPathFoundEvent later compares with failed paths to decide whether to give the
 * target up.
 */
#include "behavior/behaviors/BehaviorSetTargetWhenFriendIsAttacked.h"

#include "HexWorld.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "proximity/HexProximityDetector.h"

BehaviorSetTargetWhenFriendIsAttacked::BehaviorSetTargetWhenFriendIsAttacked(HexWorld* world,
                                                                             unsigned long long creatureListId)
    : HexBehavior(world), creatureListId(creatureListId) {}

// Both the watches and the subscriptions call back into this object, so all are released before
// its other members go.
BehaviorSetTargetWhenFriendIsAttacked::~BehaviorSetTargetWhenFriendIsAttacked() {
    watchedCreatures.clear();
    subscriptions.clear();
}

void BehaviorSetTargetWhenFriendIsAttacked::initialize(unsigned long long creatureId, ScoreCallback scoreCallback) {
    HexBehavior::initialize(creatureId, std::move(scoreCallback));
    // Without a proximity detector no creature is ever entered for watching here, and only the
    // path subscription remains.
    if (HexProximityDetector* proximity = world->getProximityDetector()) {
        subscriptions.push_back(proximity->subscribeToCreatureProximityEvent(
            creatureId, WATCH_RANGE, [this](HexEvent* event) { processCreatureProximityEvent(event); }));
    }
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::PATH_FOUND_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processPathFoundEvent(event); }, subscriptionLabel()));
}

void BehaviorSetTargetWhenFriendIsAttacked::start() {
    running = true;
    setTarget();
}

void BehaviorSetTargetWhenFriendIsAttacked::stop() { running = false; }

void BehaviorSetTargetWhenFriendIsAttacked::setTarget() {
    EventHandler::addEvent(HexEvent::makeTargetRequestEvent(creature, chosenAttacker));
    score = -1;
    requestedTarget = chosenAttacker;
    reportScore(score);
}

void BehaviorSetTargetWhenFriendIsAttacked::processCreatureProximityEvent(HexEvent* event) {
    const HexEvent::EventType type = event->getType();
    const uint64_t other = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    // The creature's own proximity events are skipped, so attacks on itself are not watched here.
    if (other == creature) {
        return;
    }
    // Everyone who comes near is watched, listed or not, because the list is consulted only when
    // an attack starts; a creature whose looks change while it is near is thus judged correctly.
    if (type == HexEvent::CREATURE_ENTER_PROXIMITY_EVENT) {
        // Made once: a crowd's first tick watches hundreds of thousands of friends.
        static constexpr SubscriptionLabel LABEL = subscriptionLabel();
        watchedCreatures.prefetch(other);
        watchedCreatures.set(other, EventHandler::watchFilteredEvent<uint64_t>(
                                        HexEvent::ATTACK_START_EVENT, HexEvent::TARGET_ID, other,
                                        [this](HexEvent* attack) { processAttackEvent(attack); }, LABEL));
    } else if (type == HexEvent::CREATURE_LEFT_PROXIMITY_EVENT) {
        watchedCreatures.erase(other);
    }
}

void BehaviorSetTargetWhenFriendIsAttacked::processAttackEvent(HexEvent* event) {
    const uint64_t attacker = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const uint64_t victim = event->getValue<uint64_t>(HexEvent::TARGET_ID);
    // Friends fighting each other are left to it.
    if (!isOnCreatureList(victim, creatureListId) || isOnCreatureList(attacker, creatureListId)) {
        return;
    }
    // The choice is overwritten even if the creature is busy. With attackers 7 and then 9 before
    // start, the score goes to 1 once and start requests 9.
    chosenAttacker = attacker;
    updateScore();
}

// Runs only on a friend's attack, so losing the current target does not by itself bring an old
// choice back; the next attack does. Reports are sent on a change of score, except through
// setTarget, which reports each request.
void BehaviorSetTargetWhenFriendIsAttacked::updateScore() {
    const uint64_t current = world->getCreature(creature)->getTarget();
    if (current == 0) {
        if (running) {
            setTarget();
        } else if (score != 1) {
            score = 1;
            reportScore(score);
        }
    } else if (score != -1) {
        score = -1;
        reportScore(score);
    }
}

void BehaviorSetTargetWhenFriendIsAttacked::processPathFoundEvent(HexEvent* event) {
    const uint64_t target = event->getValue<uint64_t>(HexEvent::TARGET_ID);
    const bool valid = event->getValue<bool>(HexEvent::VALID);
    // Successful paths and paths to targets this behaviour did not request last are of no concern.
    if (valid || target != requestedTarget) {
        return;
    }
    // The creature may have turned to another target since the request; clearing it now would end
    // a fight that the failed path has nothing to do with.
    if (world->getCreature(creature)->getTarget() != requestedTarget) {
        return;
    }
    // Target 0 asks for no target at all. Forgetting requestedTarget afterwards keeps further
    // failures for the same attacker from posting the request again.
    EventHandler::addEvent(HexEvent::makeTargetRequestEvent(creature, 0));
    requestedTarget = 0;
}

std::string BehaviorSetTargetWhenFriendIsAttacked::getDebugDetail() const {
    std::string detail = "friends:\n";
    for (uint64_t other : watchedCreatures.ids()) {
        if (isOnCreatureList(other, creatureListId)) {
            detail += std::to_string(other) + "\n";
        }
    }
    return detail;
}
