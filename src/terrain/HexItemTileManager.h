// Lets an item stand in the terrain as a tile: an item type whose TILE_ID
// names a tile type occupies, while it lies on a cell, the tile one level
// above that cell (as that tile, or as its overlay for an overlay type). The
// item movement handler calls it whenever it puts an item on a cell or takes
// one away. An item on the top level or off the terrain has no tile above
// it and places nothing. Built by the world in both roles; main thread only.
#pragma once

#include "geometry/HexCoord.h"

class HexItem;
class HexWorld;

class HexItemTileManager {
public:
    explicit HexItemTileManager(HexWorld* world);
    virtual ~HexItemTileManager();
    HexItemTileManager(const HexItemTileManager&) = delete;
    HexItemTileManager& operator=(const HexItemTileManager&) = delete;

    // The item now lies at pos: the tile above takes its TILE_ID. Nothing for TILE_ID 0.
    void addItemToTile(const HexItem* item, const HexCoord& pos);
    // The item no longer lies at pos: the tile above becomes air, or loses
    // its overlay, whatever stands there. Nothing for TILE_ID 0.
    void removeItemFromTile(const HexItem* item, const HexCoord& pos);

private:
    // pos lies inside the terrain, below its top level.
    bool hasTileAbove(const HexCoord& pos) const;

    HexWorld* world; // not owned
};
