// The pieces from which the task kinds build their one-line descriptions:
// names of items, abilities, creatures, recipes and tiles, looked up anew at
// every call so that a text follows the world. No lookup fails: unknown ids
// give the libraries' fallback names, and ids the world no longer holds give
// its shared invalid item or creature (which also queues the world's
// ITEM_INVALID_EVENT or CREATURE_INVALID_EVENT for them).
// Main thread, or a debug web server thread while the main thread is parked.
#pragma once

#include "geometry/HexCoord.h"

#include <cstdint>
#include <string>

class HexItem;
class HexWorld;

class HexTaskDescription {
public:
    // The item's TYPE property as a type id.
    static uint64_t itemTypeId(const HexItem* item);
    // Name of the type of the world's item; "invalid" for an item it does not hold.
    static std::string itemName(HexWorld* world, uint64_t itemId);
    static std::string abilityName(uint64_t abilityTypeId);
    // Name of the effective type of the world's creature.
    static std::string creatureName(HexWorld* world, uint64_t creatureId);
    static std::string craftingName(uint64_t craftingId);
    // Name of the type of the tile that lies at the position now.
    static std::string tileName(HexWorld* world, const HexCoord& pos);
    // " at " and the position of the item's tile, following containers
    // outward; empty when it lies on no tile.
    static std::string itemTileSuffix(HexWorld* world, uint64_t itemId);
    // " at " and the item's own terrain position; empty unless the item lies
    // directly on terrain.
    static std::string itemTerrainSuffix(HexWorld* world, uint64_t itemId);
};
