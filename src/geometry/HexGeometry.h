// Operations on whole areas (ordered sets of tiles or columns) with which the
// city, cathedral, cave and region generators shape buildings, rooms and
// corridors: set algebra, one-tile borders and expansions, trimming of thin
// parts, peeling towards a core, flood erosion from a point and flattening to
// columns. Pure functions: the arguments are never changed and every result is
// a new set; any thread may call them.
#pragma once

#include "geometry/HexCoord.h"

#include <cstdint>
#include <set>
#include <vector>

class HexGeometry {
public:
    // Every tile of a or b.
    static std::set<HexCoord> getUnion(const std::set<HexCoord>& a, const std::set<HexCoord>& b);
    // Every tile of both a and b.
    static std::set<HexCoord> getIntersection(const std::set<HexCoord>& a, const std::set<HexCoord>& b);
    // The tiles (or columns) of a that are not in b.
    static std::set<HexCoord> subtractArea(const std::set<HexCoord>& a, const std::set<HexCoord>& b);
    static std::set<HexCoord2d> subtractArea(const std::set<HexCoord2d>& a, const std::set<HexCoord2d>& b);

    // The tiles of the area that lack at least one of their six same-height
    // neighbours in it.
    static std::set<HexCoord> getAreaBorder(const std::set<HexCoord>& area);
    // The area together with the six same-height neighbours of each tile (or
    // the six neighbours of each column).
    static std::set<HexCoord> expandAreaBorder(const std::set<HexCoord>& area);
    // The cells of expandAreaBorder, in the same order, as a list: for
    // callers that only read them once.
    static std::vector<HexCoord> expandedAreaCells(const std::set<HexCoord>& area);
    static std::set<HexCoord2d> expandAreaBorder(const std::set<HexCoord2d>& area);
    // The tiles that have at least two same-height neighbours in the area,
    // counted against the unchanged input.
    static std::set<HexCoord> removeAreaOutliers(const std::set<HexCoord>& area);
    // The innermost non-empty core: borders are peeled until one more peel
    // would leave nothing. Each height level is peeled on its own.
    static std::set<HexCoord> getAreaCentroid(const std::set<HexCoord>& area);
    // The area without the part connected to the start tile through side and
    // vertical neighbours; a start outside the area changes nothing.
    static std::set<HexCoord> erodeFromPoint(const std::set<HexCoord>& area, const HexCoord& start);
    // The area without the part reached from the start on the start's level
    // through side neighbours whose column distance plus height difference from
    // the start is at most the limit. A negative limit removes nothing.
    static std::set<HexCoord> erodeFromPointWithLimit(const std::set<HexCoord>& area, const HexCoord& start,
                                                      int32_t limit);

    // The columns of the tiles.
    static std::set<HexCoord2d> flattenArea(const std::set<HexCoord>& area);
    // Smallest height; INT32_MAX for an empty area.
    static int32_t getAreaMinHeight(const std::set<HexCoord>& area);
    // Largest height; INT32_MIN for an empty area.
    static int32_t getAreaMaxHeight(const std::set<HexCoord>& area);
    // The lowest tile of every column of the area.
    static std::set<HexCoord> getMinHeightArea(const std::set<HexCoord>& area);
};
