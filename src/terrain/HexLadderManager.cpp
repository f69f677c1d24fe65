/*
 * Turns the use of a ladder into a request to climb it. The handler settles on a ladder tile,
 * checks that the creature can reach it, measures the ladder and queues a move event; it moves no
 * creature itself. The measuring is static and needs only a terrain, so it works without a
 * manager.
 */
#include "terrain/HexLadderManager.h"

#include "HexWorld.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTerrainReachabilityCalculator.h"

#include <string>

namespace {

bool isLadder(HexTerrain* terrain, const HexCoord& pos) {
    return terrain->getTile(pos).getProperty(HexTile::LADDER) != 0;
}

} // namespace

HexLadderManager::HexLadderManager(HexWorld* world) : world(world) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::TILE_USE_REQUEST_EVENT, [this](HexEvent* event) { processTileUseRequestEvent(event); },
        subscriptionLabel()));
}

HexLadderManager::~HexLadderManager() = default;

HexLadderManager::LadderExtent HexLadderManager::getLadderBaseAndHeight(const HexCoord& pos, HexTerrain* terrain) {
    if (!terrain || !isLadder(terrain, pos)) {
        return {pos, 0};
    }
    int top = pos.z;
    while (top + 1 < HexTerrain::TERRAIN_HEIGHT && isLadder(terrain, HexCoord(pos.q, pos.r, top + 1))) {
        ++top;
    }
    int bottom = pos.z;
    while (bottom - 1 >= 0 && isLadder(terrain, HexCoord(pos.q, pos.r, bottom - 1))) {
        --bottom;
    }
    // Ladder tiles at heights 5 to 8 give base height 4 and height 4, so base plus height is the
    // topmost ladder tile, 8. A ladder starting at height 0 gets base height -1.
    return {HexCoord(pos.q, pos.r, bottom - 1), top - bottom + 1};
}

void HexLadderManager::processTileUseRequestEvent(HexEvent* event) {
    HexTerrain* terrain = world->getTerrain();
    HexCoord pos = event->getValue<HexCoord>(HexEvent::POS);
    if (!isLadder(terrain, pos)) {
        // The floor under a ladder leads onto it. Above the column's top
        // there is no ladder, and a height from a peer may be the largest
        // integer, where adding one would overflow.
        if (pos.z >= HexTerrain::TERRAIN_HEIGHT - 1) {
            return;
        }
        pos = pos + HexCoord(0, 0, 1);
        if (!isLadder(terrain, pos)) {
            return;
        }
    }
    const uint64_t creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const HexCreature* creature = world->getCreature(creatureId);
    const int range = HexTerrainReachabilityCalculator::getReachableHeight(creature) + 1;
    // For a used floor, pos is by now the ladder tile above it, and the reach is tested against
    // that tile.
    if (!HexTerrainReachabilityCalculator::isPosReachableToCreature(creature, pos, range, terrain)) {
        return;
    }
    const LadderExtent extent = getLadderBaseAndHeight(pos, terrain);
    // The two positions are the tile under the ladder and its top tile, whichever tile of it was
    // used.
    EventHandler::addEvent(HexEvent::makeCreatureLadderMoveRequestEvent(creatureId, extent.base,
                                                                        extent.base + HexCoord(0, 0, extent.height)));
}
