// Breaks tiles up into their loot: a looted tile becomes air, its loot is
// spawned on the ground below it with the loot's visual effect, and
// TILE_LOOTED_EVENT tells whoever regrows tiles that it may grow back. The
// tile-looting abilities call lootTile with the type's own loot or one of
// their own. A server-only world manager.
//
// Looting a tile by using it (TILE_USE_REQUEST_EVENT) is not handled here yet.
//
// Main thread only.
#pragma once

#include "geometry/HexCoord.h"

#include <cstdint>

class HexWorld;

class HexTileLootManager {
public:
    explicit HexTileLootManager(HexWorld* world);
    virtual ~HexTileLootManager();
    HexTileLootManager(const HexTileLootManager&) = delete;
    HexTileLootManager& operator=(const HexTileLootManager&) = delete;

    // Loots the tile at pos with the loot lootId, or with the loot of the
    // tile's type when lootId is 0; a type without loot is left alone, and
    // so is a position outside the terrain.
    void lootTile(const HexCoord& pos, uint64_t lootId);

private:
    HexWorld* world; // not owned
};
