// Passes the colours of one recoloured sprite on to a new item: the item keeps
// its own image but is drawn with the source sprite's colour list, under a
// fresh custom sprite id. Corpses take the colours of the creature that died,
// loot those of the item broken up and crafted products those of a consumed
// ingredient. Main thread only (server).
#pragma once

#include <cstdint>

class HexItem;
class HexWorld;

class HexItemRecolor {
public:
    HexItemRecolor() = delete;

    // Whether the world knows the sprite id as a recoloured sprite; false in
    // a world without a recoloured-sprite handler.
    static bool isCustomSprite(HexWorld* world, uint64_t graphicsId);
    // Registers a new custom sprite whose base is the item's GRAPHICS and
    // whose colours are those of the source sprite, and gives it to the item.
    // Nothing when the source is not a recoloured sprite.
    static void copySourceColors(HexWorld* world, HexItem* item, uint64_t sourceGraphicsId);
};
