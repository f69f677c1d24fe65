/*
 * Joins two kinds of events into one score. A target event decides which id counts, a path event
 * sets pathFound for that id, and both end in updateScore, which reports only a change.
 */
#include "behavior/conditions/ConditionHasPathToTarget.h"

#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

void ConditionHasPathToTarget::initialize(unsigned long long creatureId, ScoreCallback scoreCallback) {
    HexBehavior::initialize(creatureId, std::move(scoreCallback));
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::TARGET_SET_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processTargetSetEvent(event); }, subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::PATH_FOUND_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processPathFoundEvent(event); }, subscriptionLabel()));
}

void ConditionHasPathToTarget::processTargetSetEvent(HexEvent* event) {
    const unsigned long long newTarget = event->getValue<unsigned long long>(HexEvent::TARGET_ID);
    // Setting the same target again keeps the path found for it, so the score does not drop.
    if (newTarget != target) {
        pathFound = false;
    }
    target = newTarget;
    updateScore();
}

void ConditionHasPathToTarget::processPathFoundEvent(HexEvent* event) {
    const unsigned long long reported = event->getValue<unsigned long long>(HexEvent::TARGET_ID);
    const bool valid = event->getValue<bool>(HexEvent::VALID);
    // A report for another target is ignored, and an invalid one for this target does not take
    // back an earlier success.
    if (reported == target && valid) {
        pathFound = true;
    }
    updateScore();
}

void ConditionHasPathToTarget::updateScore() {
    // The target test is needed because a valid report with id 0 would match a cleared target.
    const int next = target != 0 && pathFound ? 1 : -1;
    if (next != score) {
        score = next;
        reportScore(score);
    }
}
