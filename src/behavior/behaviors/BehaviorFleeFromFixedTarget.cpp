/*
 * Keeps a flight path planned away from one creature whose id is given at construction.
 * initialize() subscribes to that creature's moves, gives the mover its flight settings and plans
 * at once; each later move runs updateState() again. That method hands the threat's current
 * position to the mover and passes the mover's score on.
 */
#include "behavior/behaviors/BehaviorFleeFromFixedTarget.h"

#include "HexWorld.h"
#include "behavior/HexCreaturePathMover.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "pathfinding/HexSuperPathFinder.h"

#include <string>

BehaviorFleeFromFixedTarget::BehaviorFleeFromFixedTarget(HexWorld* world, unsigned long long fixedCreatureId)
    : BehaviorGoToPath(world), fixedCreatureId(fixedCreatureId) {}

BehaviorFleeFromFixedTarget::~BehaviorFleeFromFixedTarget() { positionSubscription.reset(); }

void BehaviorFleeFromFixedTarget::initialize(unsigned long long creatureId, ScoreCallback scoreCallback) {
    BehaviorGoToPath::initialize(creatureId, std::move(scoreCallback));
    positionSubscription = EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::CREATURE_UPDATE_POS_EVENT, HexEvent::CREATURE_ID, fixedCreatureId,
        [this](HexEvent* event) { processTargetMoveEvent(event); },
        "BehaviorFleeFromFixedTarget:" + std::to_string(__LINE__));

    // The creature's own configuration is the base; only the fields set below differ from it.
    HexSuperPathFinder::PathFindConfig config = HexSuperPathFinder::createPathConfig(world, creatureId);
    config.path_type = HexSuperPathFinder::FLEE;
    config.search_limit = 20;
    config.stop_distance = 20;
    config.vertical_stop_distance = 20;
    // Short of a tile 20 away, the path towards the best tile found.
    config.keep_partial_result = true;
    config.moves_items = false;
    pathMover->setPathConfig(config);
    // Comes after setPathConfig(), so the first plan already uses the flight settings, and does
    // not wait for the threat to move.
    updateState();
}

void BehaviorFleeFromFixedTarget::updateState() {
    if (fixedCreatureId != 0) {
        pathMover->setTargetLocation(world->getCreature(fixedCreatureId)->getPos(), true);
    } else {
        // With id 0 there is no threat: false marks the location as unused, so the coordinate is
        // only a filler.
        pathMover->setTargetLocation(HexCoord(0, 0, 0), false);
    }
    updateScore(getMoverScore());
}

void BehaviorFleeFromFixedTarget::processTargetMoveEvent(HexEvent*) { updateState(); }
