// Line of sight and reach over the terrain, as static functions without state.
// Attacks, beams, throws, item drops and the item grabber ask whether a straight
// line between two tiles is clear for projectiles (isReachable); picking up,
// looting, digging, planting and using tiles, doors and ladders ask whether a
// position is within a creature's reach (isPosReachableToCreature).
//
// Threads: isReachable reads only type bytes and the tile type table, so any
// thread may call it; the reach tests read only the creature.
#pragma once

#include "geometry/HexCoord.h"

#include <cstdint>
#include <set>

class HexCreature;
class HexTerrain;

class HexTerrainReachabilityCalculator {
public:
    HexTerrainReachabilityCalculator() = delete;

    // True when the line from `from` to `to` is clear: every one of its
    // 2n + 1 samples (n the line's length rounded half up; both ends included)
    // has a candidate cell that is in `ignore` or whose tile type has
    // PASSABLE_PROJECTILES exactly 1. A sample lying on an edge between two
    // columns (within 0.001) is tested at the two cells nudged to either side
    // of that edge, and one of them being clear suffices. Positions off the
    // terrain read the invalid tile and block. from == to is always clear.
    static bool isReachable(const HexCoord& from, const HexCoord& to, HexTerrain* terrain, std::set<HexCoord> ignore);

    // The height a creature reaches up and down: its effective CLEARANCE_HEIGHT.
    static int32_t getReachableHeight(const HexCreature* creature);

    // True when pos is in the creature's column or a neighbouring one and at
    // most its effective CLEARANCE_HEIGHT above or below it. The terrain is
    // not read. A null creature reaches nothing.
    static bool isPosReachableToCreature(const HexCreature* creature, HexCoord pos, HexTerrain* terrain);
    // The same test with `range` in place of the clearance height.
    static bool isPosReachableToCreature(const HexCreature* creature, HexCoord pos, int range, HexTerrain* terrain);
};
