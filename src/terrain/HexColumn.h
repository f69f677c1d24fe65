// A column of the terrain grid. For now this header holds only the plain
// records that copy tile and column state raw into events (TILE_STATE and
// COLUMN_TILES_STATE); both ends of the network must agree on their layout.
#pragma once

#include <cstdint>

class HexColumn {
public:
    // The state of one tile, as a client needs it to draw and walk the tile.
    struct TileState {
        uint8_t type = 0;      // tile type index at that height
        uint8_t free = 0;      // 1 when no creature occupies the tile
        uint8_t overlay = 255; // overlay index of the tile's contents; 255 when none
    };

    // The tile states of a whole column.
    struct TilesState {
        uint8_t types[64] = {}; // tile type index of each height 0 to 63
        uint64_t freeMask = 0;  // bit n set when the tile at height n is free
    };
};

static_assert(sizeof(HexColumn::TileState) == 3, "TileState travels as exactly 3 bytes");
static_assert(sizeof(HexColumn::TilesState) == 72, "TilesState travels as exactly 72 bytes");
