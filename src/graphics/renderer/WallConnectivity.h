// Which picture a wall, door, frame or roof tile shows and which edges of
// its outline are cut away, from its six neighbours and the tiles above and
// below it. Sides are numbered on the screen: side b faces the world
// direction d with b = (d + k + 1) mod 6 for k whole camera turns, so side 0
// faces down the screen, towards the viewer, and the others follow
// counter-clockwise.
//
// The frame mask has bit b set for every side the tile is drawn against (a
// joined piece or solid ground) and picks frame (mask mod 8, mask div 8) of
// an 8 x 8 sheet. The connection set is a DebugSpriteDrawer::WallConnections
// bit set (bit 0 above, bit b + 1 side b, bit 7 below) of the neighbours that
// are pieces of the same wall, whose edges the outline loses.
//
// Plain computation over the terrain; main thread (terrain reads without locks).
#pragma once

#include "geometry/HexCoord.h"

#include <cstdint>

class HexTerrain;
class HexTile;

namespace WallConnectivity {

struct Masks {
    uint32_t frame = 0;       // sides drawn against, bits 0..5
    uint32_t connections = 0; // WallConnections bits of the same wall

    bool operator==(const Masks&) const = default;
};

// A wall, door or frame: joins walls, doors and frames; doors and frames
// are openings; roofs next to it count as empty; the same kind is the same type.
Masks computeWallMasks(HexTerrain* terrain, const HexTile& tile, const HexCoord& cell, int turns);
// A roof: joins roofs, every neighbour counts as the same kind.
Masks computeRoofMasks(HexTerrain* terrain, const HexTile& tile, const HexCoord& cell, int turns);
// What a roof tile at cell draws: its own masks combined with those of the
// cells above and below, so that stacked roof tiles form one roof.
Masks computeStackedRoofMasks(HexTerrain* terrain, const HexTile& tile, const HexCoord& cell, int turns);
// The frame of a roof from its own frame mask and the one of the cell above.
uint32_t combineRoofFrames(uint32_t own, uint32_t above);

} // namespace WallConnectivity
