// A tile of a given type that is not part of the terrain, for drawing a tile
// type on its own (the renderer's previews, the minimap). It owns a column of
// its own and hands out a handle on that column's height 0.
#pragma once

#include "terrain/HexColumn.h"
#include "terrain/HexTile.h"

#include <cstdint>

class HexDetachedTile {
public:
    HexDetachedTile();
    // The handle refers to this object's own column, so it can be neither copied nor moved.
    HexDetachedTile(const HexDetachedTile&) = delete;
    HexDetachedTile& operator=(const HexDetachedTile&) = delete;

    // Stores the id's low byte at height 0; the tile becomes free.
    void setType(uint64_t id);

    operator HexTile() const { return tile; }
    const HexTile& getTile() const { return tile; }

private:
    HexColumn column; // height 64, only height 0 is used
    HexTile tile;     // (column, 0)
};
