// The kinds of change a tile update announces. HexTile keeps them under their
// old names (HexTile::TileUpdate, HexTile::TYPE_CHANGED); they live here, in a
// header of their own, so that events can name them without knowing the
// terrain. The numbers travel in events and saved games; never renumber them.
#pragma once

#include <cstdint>

struct TileKinds {
    // The kind of change a TILE_UPDATE_EVENT announces, carried as
    // TILE_UPDATE_TYPE (32-bit); filtered subscriptions match on its value.
    enum TileUpdate : uint32_t {
        TYPE_CHANGED = 0,      // value: the type id that was set
        FREE_CHANGED = 1,      // value: 1 now free, 0 now occupied
        NUM_ITEMS_CHANGED = 2, // value: the new number of items on the tile
        OVERLAY_CHANGED = 3,   // value: the new overlay byte (255 = none)
    };
};
