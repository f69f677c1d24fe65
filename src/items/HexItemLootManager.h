// Breaks items up into loot where they lie: the loot is dropped on the item's
// tile (or at the creature that carries it), the loot's effect plays there and
// the item is erased. Used by the abilities that loot items. Main thread only.
#pragma once

#include "geometry/HexCoord.h"

#include <cstdint>

class HexWorld;

class HexItemLootManager {
public:
    explicit HexItemLootManager(HexWorld* world);
    virtual ~HexItemLootManager();
    HexItemLootManager(const HexItemLootManager&) = delete;
    HexItemLootManager& operator=(const HexItemLootManager&) = delete;

    // Spawns the loot at the item's place, with the item's colours for a
    // customizable loot, and erases the item. An item that lies on no tile
    // and in no creature's containers has no place: nothing happens to it.
    void lootItem(uint64_t itemId, uint64_t lootId);
    // The loot at the position, with the item's colours for a customizable loot.
    void spawnLoot(const HexCoord& pos, uint64_t lootId, uint64_t itemId);

private:
    HexWorld* world; // not owned
};
