/*
 * Walks a creature up to a nearby tile of one type. Proximity events set or clear a single held
 * target, and updateState passes it to the path mover and claims the mover's last score. When the
 * mover reports a new score, the base runs updateState again a tick later, so the claim catches up
 * with the search.
 */
#include "behavior/behaviors/BehaviorGoToTile.h"

#include "HexWorld.h"
#include "behavior/HexCreaturePathMover.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "proximity/HexProximityDetector.h"
#include "terrain/HexTerrainReachabilityCalculator.h"

BehaviorGoToTile::BehaviorGoToTile(HexWorld* world, unsigned long long tileType)
    : BehaviorGoToPath(world), tileType(tileType) {}

BehaviorGoToTile::~BehaviorGoToTile() { subscriptions.clear(); }

void BehaviorGoToTile::initialize(unsigned long long creatureId, ScoreCallback scoreCallback) {
    BehaviorGoToPath::initialize(creatureId, std::move(scoreCallback));
    // Without a detector no event arrives, hasTarget stays false and the mover is never given a
    // valid target.
    if (HexProximityDetector* detector = world->getProximityDetector()) {
        subscriptions.push_back(detector->subscribeToTileProximityEvent(
            creatureId, tileType, WATCH_RANGE, [this](HexEvent* event) { processTileProximityEvent(event); }));
    }
    // Starts from the creature's own configuration, so settings not overridden below still fit it.
    HexSuperPathFinder::PathFindConfig config = creatureConfig();
    config.path_type = HexSuperPathFinder::REACH;
    config.search_limit = 250;
    config.stop_distance = 1;
    config.vertical_stop_distance = HexTerrainReachabilityCalculator::getReachableHeight(world->getCreature(creatureId));
    config.keep_partial_result = false;
    pathMover->setPathConfig(config);
}

void BehaviorGoToTile::processTileProximityEvent(HexEvent* event) {
    const HexEvent::EventType type = event->getType();
    const HexCoord pos = event->getValue<HexCoord>(HexEvent::POS);
    if (type == HexEvent::TILE_ENTER_PROXIMITY_EVENT) {
        // The first tile is kept: if A enters and then B, B is ignored and the creature does not
        // waver between them.
        if (hasTarget) {
            return;
        }
        targetTile = pos;
        hasTarget = true;
        updateState();
    } else if (hasTarget && pos == targetTile) {
        // Only the held tile's departure matters; a tile that was passed over may leave without
        // disturbing the walk.
        hasTarget = false;
        updateState();
    }
}

void BehaviorGoToTile::updateState() {
    // targetTile keeps its old coordinates after the tile has left, so the flag must go along with
    // them.
    pathMover->setTargetLocation(targetTile, hasTarget);
    updateScore(moverScore);
}
