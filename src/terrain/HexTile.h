// A light handle on one tile of the terrain (column and height). For now this
// header holds only the kinds of tile change that TILE_UPDATE_EVENT announces.
#pragma once

#include <cstdint>

class HexTile {
public:
    // What changed on a tile; TILE_UPDATE_VALUE carries the new value.
    // Filtered subscriptions order it by its integer value.
    enum TileUpdate : uint32_t {
        TYPE_CHANGED = 0,      // a tile type was set (posted on every set); value: the new type
        FREE_CHANGED = 1,      // the free flag changed; value: 0 or 1
        NUM_ITEMS_CHANGED = 2, // the items on the tile changed; value: the number of items now there
        OVERLAY_CHANGED = 3,   // the overlay changed; value: the new overlay index, 255 for none
    };
};
