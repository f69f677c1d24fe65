/*
 * Maps the target id of each TARGET_SET_EVENT to a score, 1 for a nonzero id and -1 for 0.
 */
#include "behavior/conditions/ConditionHasTarget.h"

#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

void ConditionHasTarget::initialize(unsigned long long creatureId, ScoreCallback scoreCallback) {
    HexBehavior::initialize(creatureId, std::move(scoreCallback));
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::TARGET_SET_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processTargetSetEvent(event); }, subscriptionLabel()));
}

void ConditionHasTarget::processTargetSetEvent(HexEvent* event) {
    const int next = event->getValue<unsigned long long>(HexEvent::TARGET_ID) != 0 ? 1 : -1;
    // A switch from target 5 to target 9 keeps the score at 1, so the owner hears nothing of it.
    if (next != score) {
        score = next;
        reportScore(score);
    }
}
