/*
 * Two subscriptions feed one stored value: the control event picks the creature, and a
 * subscription filtered to that creature fills in its scores. When the creature changes, the old
 * scores and the old filter are dropped before the new filter is made.
 */
#include "control/HexTrainingScoreManager.h"

#include "control/HexCreatureControlManager.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/SubscriptionLabel.h"

HexTrainingScoreManager::HexTrainingScoreManager(HexWorld* world) : world(world) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_CONTROL_EVENT, [this](HexEvent* event) { processCreatureControlEvent(event); },
        subscriptionLabel()));
}

HexTrainingScoreManager::~HexTrainingScoreManager() {
    scoreSubscription.reset();
    subscriptions.clear();
}

const HexEvent::ExperienceStatScores* HexTrainingScoreManager::getScores(uint64_t id) const {
    // The pointer leads into the optional, so it holds only until control passes on. Id 0 is ruled
    // out because creatureId is also 0 while nothing is controlled.
    return id != 0 && id == creatureId && scores ? &*scores : nullptr;
}

void HexTrainingScoreManager::processCreatureControlEvent(HexEvent* event) {
    if (!HexCreatureControlManager::isOwnControlEvent(world, event)) return;
    const auto controlled = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    // The same creature told again (a log-in repeated) keeps what it holds.
    if (controlled == creatureId) return;
    creatureId = controlled;
    scores.reset();
    scoreSubscription.reset();
    if (creatureId == 0) return;
    scoreSubscription = EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::EXPERIENCE_STAT_SCORE_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* scored) { processStatScoreEvent(scored); }, subscriptionLabel());
}

void HexTrainingScoreManager::processStatScoreEvent(HexEvent* event) {
    // No id is compared here, as the subscription's filter has matched it.
    scores = event->getValue<HexEvent::ExperienceStatScores>(HexEvent::EXPERIENCE_STAT_SCORES);
}
