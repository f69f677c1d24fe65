/*
 * Gives the path mover a ring around the creature's target as its goal and turns the outcome of
 * its searches into events. The goal's shape is set in initialize; after that a target
 * announcement aims the mover anew through updateState, while an attack by the target only asks
 * for a path update.
 */
#include "behavior/behaviors/BehaviorKeepDistanceFromTarget.h"

#include "HexWorld.h"
#include "behavior/HexCreaturePathMover.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

BehaviorKeepDistanceFromTarget::BehaviorKeepDistanceFromTarget(HexWorld* world, int distance)
    : BehaviorGoToPath(world), distance(distance) {
    pathMover->setPathFoundCb([this] { processPathFound(); });
    pathMover->setPathNotFoundCb([this] { processPathNotFound(); });
}

BehaviorKeepDistanceFromTarget::~BehaviorKeepDistanceFromTarget() {
    // The handlers made in initialize call methods of this class, so they are released here; the
    // base class would drop them only after this part of the object is gone.
    watchedMoves.reset();
    subscriptions.clear();
}

void BehaviorKeepDistanceFromTarget::initialize(unsigned long long creatureId, ScoreCallback scoreCallback) {
    BehaviorGoToPath::initialize(creatureId, std::move(scoreCallback));
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::TARGET_SET_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processTargetSetEvent(event); }, subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::ATTACK_START_EVENT, HexEvent::TARGET_ID, creatureId,
        [this](HexEvent* event) { processAttackedEvent(event); }, subscriptionLabel()));
    HexSuperPathFinder::PathFindConfig config = creatureConfig();
    config.path_type = HexSuperPathFinder::AT_DISTANCE;
    config.search_limit = SEARCH_LIMIT;
    config.stop_distance = distance;
    config.vertical_stop_distance = distance;
    config.keep_partial_result = false;
    pathMover->setPathConfig(config);
}

void BehaviorKeepDistanceFromTarget::processTargetSetEvent(HexEvent* event) {
    watchCreatureMoves(event->getValue<uint64_t>(HexEvent::TARGET_ID));
    updateState();
}

void BehaviorKeepDistanceFromTarget::processAttackedEvent(HexEvent* event) {
    const uint64_t attacker = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    // Without the test for 0, an event that names no attacker would match a creature whose target
    // is 0. Attacks by others than the target leave the path as it is.
    if (attacker != 0 && attacker == world->getCreature(creature)->getTarget()) {
        pathMover->updatePath();
    }
}

void BehaviorKeepDistanceFromTarget::updateState() {
    // Stored before the mover is aimed, because both search callbacks announce their result under
    // this id.
    rememberedTarget = world->getCreature(creature)->getTarget();
    aimAtCreature(rememberedTarget);
    updateScore(moverScore);
}

void BehaviorKeepDistanceFromTarget::processPathFound() {
    EventHandler::addEvent(HexEvent::makePathFoundEvent(creature, rememberedTarget, true));
}

void BehaviorKeepDistanceFromTarget::processPathNotFound() {
    EventHandler::addEvent(HexEvent::makePathFoundEvent(creature, rememberedTarget, false));
}
