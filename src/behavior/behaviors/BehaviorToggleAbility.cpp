/*
 * Drives one ability towards a wanted state by posting use requests and listening for the state it
 * reports. start posts a request, lowers the score and plants a delayed re-check; a state report
 * or that re-check runs applyScoreRule, which compares currentState with wantedState and reports
 * the result.
 */
#include "behavior/behaviors/BehaviorToggleAbility.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "abilities/HexAbility.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

BehaviorToggleAbility::BehaviorToggleAbility(HexWorld* world, unsigned long long abilityTypeId, int wantedState)
    : HexBehavior(world), wantedState(wantedState), abilityTypeId(abilityTypeId) {}

BehaviorToggleAbility::~BehaviorToggleAbility() {
    recheck.reset();
    stateWatch.reset();
}

void BehaviorToggleAbility::initialize(unsigned long long creatureId, ScoreCallback scoreCallback) {
    HexBehavior::initialize(creatureId, std::move(scoreCallback));
    for (uint64_t candidate : world->getCreature(creatureId)->getAbilities()) {
        if (world->getAbility(candidate)->getTypeId() != abilityTypeId) {
            continue;
        }
        // The loop does not stop at a match, so a later ability of the type replaces both the id
        // and the watch of an earlier one.
        abilityId = candidate;
        stateWatch = EventHandler::subscribeToFilteredEvent<uint64_t>(
            HexEvent::ABILITY_STATE_EVENT, HexEvent::ABILITY_ID, candidate,
            [this](HexEvent* event) { processAbilityStateEvent(event); }, subscriptionLabel());
    }
}

void BehaviorToggleAbility::start() {
    EventHandler::addEvent(HexEvent::makeAbilityUseRequestEvent(creature, abilityId, HexCoord(), HexFace::FACE_TOP, 0));
    // The request is only queued, so the score drops now to avoid asking for a second switch
    // before the first has been answered.
    score = -1;
    reportScore(score);
    // Started at tick 1000, the re-check comes at 1100. Assigning it replaces a pending one, so a
    // restart begins the wait anew.
    recheck = EventHandler::subscribeToTickEvent(
        TickHandler::getInstance()->getTick() + RECHECK_DELAY, [this](HexEvent* event) { processTickEvent(event); },
        subscriptionLabel());
}

void BehaviorToggleAbility::applyScoreRule() {
    score = currentState == wantedState ? -1 : 1;
    reportScore(score);
}

void BehaviorToggleAbility::processAbilityStateEvent(HexEvent* event) {
    currentState = event->getValue<int32_t>(HexEvent::ABILITY_STATE);
    applyScoreRule();
}

void BehaviorToggleAbility::processTickEvent(HexEvent*) { applyScoreRule(); }
