/*
 * Plans flight from whatever creature is currently the target. A target event first moves the
 * watch to the new target and then calls updateState(), which aims the mover at the threat or at 0
 * and passes the mover's score on. Subclasses change only the condition, by overriding
 * isFlightWanted(); aiming and scoring stay here.
 */
#include "behavior/behaviors/BehaviorFleeFromTarget.h"

#include "HexWorld.h"
#include "behavior/HexCreaturePathMover.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

BehaviorFleeFromTarget::BehaviorFleeFromTarget(HexWorld* world) : BehaviorGoToPath(world) {}

BehaviorFleeFromTarget::~BehaviorFleeFromTarget() {
    watchedMoves.reset();
    subscriptions.clear();
}

HexSuperPathFinder::PathFindConfig BehaviorFleeFromTarget::makeFlightConfig(HexWorld* world,
                                                                            unsigned long long creatureId) {
    // Static and free of member state: it needs only the world and the id, and fields not set
    // below keep the creature's own values.
    HexSuperPathFinder::PathFindConfig config = HexSuperPathFinder::createPathConfig(world, creatureId);
    config.path_type = HexSuperPathFinder::FLEE;
    config.search_limit = FLIGHT_SEARCH_LIMIT;
    config.stop_distance = FLIGHT_DISTANCE;
    config.vertical_stop_distance = FLIGHT_DISTANCE;
    config.keep_partial_result = true;
    config.moves_items = false;
    return config;
}

void BehaviorFleeFromTarget::initialize(unsigned long long creatureId, ScoreCallback scoreCallback) {
    BehaviorGoToPath::initialize(creatureId, std::move(scoreCallback));
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::TARGET_SET_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processTargetSetEvent(event); }, subscriptionLabel()));
    pathMover->setPathConfig(makeFlightConfig(world, creatureId));
}

void BehaviorFleeFromTarget::processTargetSetEvent(HexEvent* event) {
    // The watch is set even if isFlightWanted() is false, since a subclass's condition may come
    // true later with the same target.
    watchCreatureMoves(event->getValue<uint64_t>(HexEvent::TARGET_ID));
    updateState();
}

bool BehaviorFleeFromTarget::isFlightWanted() const { return world->getCreature(creature)->getTarget() != 0; }

void BehaviorFleeFromTarget::updateState() {
    // Passing 0 means no threat, so a condition that has lapsed also withdraws the aim.
    aimAtCreature(isFlightWanted() ? world->getCreature(creature)->getTarget() : 0);
    updateScore(moverScore);
}
