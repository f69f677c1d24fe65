// The network forms of one tile and of one column. HexColumn keeps them under
// their old names (HexColumn::TileState, HexColumn::TilesState); they live
// here, in a header of their own, so that events can carry them without knowing
// the terrain. Their bytes are the wire bytes.
#pragma once

#include "geometry/HexColumnHeight.h"

#include <cstdint>

struct ColumnKinds {
    // Network form of one tile (TILE_INFO_EVENT), 3 bytes.
    struct TileState {
        uint8_t type = 0;      // tile type byte as stored
        uint8_t free = 0;      // 1 free, 0 occupied (any non-zero byte reads as free)
        uint8_t overlay = 255; // overlay type byte, 255 = no overlay
    };

    // Network form of one column (COLUMN_INFO_EVENT), 72 bytes: the 64 type
    // bytes, height 0 first, then the free mask (bit h set when height h is
    // free) as an unsigned 64-bit little-endian number. The column's own
    // storage has this layout, so getTilesState hands it out directly.
    struct TilesState {
        uint8_t types[HEX_COLUMN_HEIGHT] = {}; // tile type byte of each height 0 to 63
        uint64_t freeMask = 0;                 // bit n set when the tile at height n is free
    };

    static_assert(sizeof(TileState) == 3, "TileState travels as 3 raw bytes");
    static_assert(sizeof(TilesState) == 72, "TilesState travels as 72 raw bytes");
};
