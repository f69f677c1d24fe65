/*
 * Puts looted tiles back after a random delay. A looted event leads to a drawn due tick, a record
 * in pendingRespawns and a one-shot subscription in pendingSubscriptions; the one-shot calls
 * respawnTile, which restores the tile or schedules again. The two maps share the cell as key and
 * must change together, since the first is what gets saved and the second is what fires.
 */
#include "terrain/HexTileRespawnManager.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "random/HexRandom.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"
#include "terrain/HexTileLibrary.h"
#include "terrain/HexTileRespawnLibrary.h"

#include <algorithm>
#include <limits>
#include <string>

namespace {

constexpr int RESPAWN_DRAWS = 6;

} // namespace

// The air id is copied once here, so the tile types must be loaded before a manager is
// constructed.
HexTileRespawnManager::HexTileRespawnManager(HexWorld* world)
    : world(world), airTileId(HexTileLibrary::getInstance()->getAirTileId()),
      library(HexTileRespawnLibrary::getInstance()) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::TILE_LOOTED_EVENT, [this](HexEvent* event) { processTileLootedEvent(event); }, subscriptionLabel()));
}

HexTileRespawnManager::~HexTileRespawnManager() = default;

void HexTileRespawnManager::processTileLootedEvent(HexEvent* event) {
    const HexCoord position = event->getValue<HexCoord>(HexEvent::POS);
    const uint64_t tileTypeId = event->getValue<uint64_t>(HexEvent::TILE_TYPE_ID);
    if (library->isTileRespawnable(tileTypeId)) {
        scheduleTileRespawn(position, tileTypeId);
    }
}

// With now 1000, delay 600 and draws that sum to 1800, the result is 1000 + 3600 / 6 + 1 = 1601.
// If every draw is 0 it is 1001.
uint32_t HexTileRespawnManager::drawRespawnTick(uint32_t now, uint32_t delay) {
    // A delay that reads as negative draws 0 every time: due on the next tick.
    const auto signedDelay = static_cast<int32_t>(delay);
    int64_t sum = 0;
    for (int i = 0; i < RESPAWN_DRAWS; ++i) {
        sum += HexRandom::getUniformInt(0, signedDelay);
    }
    // Doubling before the division loses less to rounding: a sum of 5 gives 10 / 6 = 1, not 0. The
    // final 1 keeps the due tick after now.
    const int64_t due = static_cast<int64_t>(now) + (2 * sum) / RESPAWN_DRAWS + 1;
    // Without the cap the cast would wrap a large sum round to an early tick.
    return static_cast<uint32_t>(std::min<int64_t>(due, std::numeric_limits<uint32_t>::max()));
}

void HexTileRespawnManager::scheduleTileRespawn(const HexCoord& position, uint64_t tileTypeId) {
    const uint32_t now = TickHandler::getInstance()->getTick();
    scheduleTileRespawn(position, tileTypeId, drawRespawnTick(now, library->getTileRespawnDelay(tileTypeId)));
}

void HexTileRespawnManager::scheduleTileRespawn(const HexCoord& position, uint64_t tileTypeId, uint32_t respawnTick) {
    pendingRespawns[position] = TileRespawnDef{position, tileTypeId, respawnTick};
    // Replacing the handle cancels the cell's earlier respawn.
    pendingSubscriptions[position] = EventHandler::subscribeToTickEvent(
        respawnTick, [this, position, tileTypeId](HexEvent*) { respawnTile(position, tileTypeId); },
        subscriptionLabel());
}

void HexTileRespawnManager::respawnTile(const HexCoord& position, uint64_t tileTypeId) {
    HexTerrain* terrain = world->getTerrain();
    const HexTile tile = terrain->getTile(position);
    // A cell that is built over or occupied keeps its respawn pending, with a new draw at each
    // failed attempt.
    if (tile.getTypeId() != airTileId || !tile.isFree()) {
        scheduleTileRespawn(position, tileTypeId);
        return;
    }
    terrain->setTile(position, tileTypeId);
    pendingRespawns.erase(position);
    pendingSubscriptions.erase(position);
}

void HexTileRespawnManager::loadTileRespawn(const TileRespawnDef& respawn) {
    // A respawn saved for tick 500 and loaded at tick 800 is scheduled for 801; one saved for 900
    // keeps its tick.
    const uint32_t now = TickHandler::getInstance()->getTick();
    // A one-shot for a tick already gone would never fire.
    scheduleTileRespawn(respawn.position, respawn.tileTypeId, std::max(respawn.respawnTick, now + 1));
}
