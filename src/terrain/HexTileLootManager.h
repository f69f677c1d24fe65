// The server's tile looting: a looted tile becomes air, its loot is spawned
// on the ground one level below it, the loot's visual effect plays there, and
// TILE_LOOTED_EVENT tells whoever regrows tiles that it happened. Abilities
// that loot tiles call lootTile with the tile type's own loot or one of their
// own.
//
// Main thread only; built by a server world.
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

    // Loots the tile at pos. lootId 0 means the loot of the tile's type; a
    // type without loot is left alone and nothing is announced. The loot is
    // spawned whether or not the type is LOOTABLE, and the tile becomes air
    // even when the loot library does not know the loot.
    void lootTile(const HexCoord& pos, uint64_t lootId);

private:
    HexWorld* world; // not owned
};
