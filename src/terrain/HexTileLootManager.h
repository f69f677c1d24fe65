// Breaks tiles up into their loot: a looted tile becomes air, its loot is
// spawned on the ground below it with the loot's visual effect, and
// TILE_LOOTED_EVENT tells whoever regrows tiles that it may grow back. The
// tile-looting abilities call lootTile with the type's own loot or one of
// their own. A creature loots a LOOTABLE tile by using it
// (TILE_USE_REQUEST_EVENT); this manager also answers every tile use out of
// reach, doors and ladders included, with "You can't reach there". A
// server-only world manager.
//
// Main thread only.
#pragma once

#include "geometry/HexCoord.h"

#include <cstdint>
#include <memory>
#include <vector>

class EventSubscription;
class HexEvent;
class HexWorld;

class HexTileLootManager {
public:
    // Subscribes to every TILE_USE_REQUEST_EVENT.
    explicit HexTileLootManager(HexWorld* world);
    virtual ~HexTileLootManager();
    HexTileLootManager(const HexTileLootManager&) = delete;
    HexTileLootManager& operator=(const HexTileLootManager&) = delete;

    // Loots the tile at pos with the loot lootId, or with the loot of the
    // tile's type when lootId is 0; a type without loot is left alone, and
    // so is a position outside the terrain.
    void lootTile(const HexCoord& pos, uint64_t lootId);

    // A use of the tile at POS through face TILE_FACE by CREATURE_ID: loots
    // it when it is LOOTABLE and within the creature's reach (or the thing
    // standing on it, for a use of its top face), else tells the creature it
    // cannot reach there.
    void processTileUseRequestEvent(HexEvent* event);

    // A peer may use tiles only with the creature it controls.
    static bool mayPeerRequestTileUse(const HexEvent& request, uint64_t controlledCreatureId);

private:
    HexWorld* world; // not owned
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
