// Line of sight and reach on the terrain: whether a straight line between two
// cells is clear for projectiles, and whether a position lies within a
// creature's reach. Pure functions over the terrain's type bytes and the tile
// type table; attacks, abilities, item handling and tile use (doors, ladders,
// loot) ask them.
//
// Threads: read-only; callable from any thread.
#pragma once

#include "geometry/HexCoord.h"

#include <set>

class HexCreature;
class HexTerrain;

class HexTerrainReachabilityCalculator {
public:
    // True when every sample of the line from `from` to `to` meets a tile that
    // is passable for projectiles (PASSABLE_PROJECTILES exactly 1) or a cell of
    // `ignore`. Equal ends are always reachable; off-grid cells (and every cell
    // when terrain is null) block.
    static bool isReachable(const HexCoord& from, const HexCoord& to, HexTerrain* terrain, std::set<HexCoord> ignore);
    // The creature's effective CLEARANCE_HEIGHT.
    static int getReachableHeight(const HexCreature* creature);
    // Column distance at most 1 and height difference at most the creature's
    // clearance height (or range). The terrain is not read.
    static bool isPosReachableToCreature(const HexCreature* creature, const HexCoord& pos, HexTerrain* terrain);
    static bool isPosReachableToCreature(const HexCreature* creature, const HexCoord& pos, int range,
                                         HexTerrain* terrain);
};
