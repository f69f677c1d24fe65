/*
 * Answers yes-or-no questions about a planned set of cells, combining plain coordinate tests,
 * column scans of the terrain and connectivity helpers, without changing either the shape or the
 * world.
 */
#include "terrain_generation/special_region_generators/SpecialRegionShapeChecks.h"

#include "geometry/HexGeometry.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTileLibrary.h"

#include <algorithm>

namespace SpecialRegionShapeChecks {

namespace {
constexpr int32_t TOP_LEVEL = 63;
}

bool isAtOrAbove(const std::set<HexCoord>& shape, int32_t minHeight) {
    // An empty shape passes, as it does in the cover test for shapes.
    return std::all_of(shape.begin(), shape.end(), [minHeight](const HexCoord& cell) { return cell.z >= minHeight; });
}

bool isCoveredByRock(HexTerrain* terrain, const HexCoord& cell) {
    const uint64_t air = HexTileLibrary::getInstance()->getAirTileId();
    // Starts above the cell, so its own tile never counts as cover.
    for (int32_t z = cell.z + 1; z <= TOP_LEVEL; ++z) {
        if (terrain->getTile(HexCoord(cell.q, cell.r, z)).getTypeId() != air) {
            return true;
        }
    }
    return false;
}

bool isCoveredByRock(HexTerrain* terrain, const std::set<HexCoord>& shape) {
    return std::all_of(shape.begin(), shape.end(),
                       [terrain](const HexCoord& cell) { return isCoveredByRock(terrain, cell); });
}

bool isConnected(const std::set<HexCoord>& cells) {
    // The empty test must come first, because begin() of an empty set cannot be dereferenced.
    return cells.empty() || HexGeometry::erodeFromPoint(cells, *cells.begin()).empty();
}

bool isSmallConnectedPatch(const std::set<HexCoord>& overlap, std::size_t maxColumns) {
    if (overlap.empty()) {
        return true;
    }
    // Stacked cells count once: an opening 4 high over 5 columns has 20 cells but 5 columns.
    return HexGeometry::flattenArea(overlap).size() <= maxColumns && isConnected(overlap);
}

} // namespace SpecialRegionShapeChecks
