// The tests that every set piece runs on a planned shape before it writes a
// single tile: not below the caller's lowest level, under rock all the way,
// and touching other cells only in one small connected patch. Pure reads of
// the terrain; main thread, during world generation.
#pragma once

#include "geometry/HexCoord.h"

#include <cstddef>
#include <cstdint>
#include <set>

class HexTerrain;

namespace SpecialRegionShapeChecks {

// Every cell lies at minHeight or above.
bool isAtOrAbove(const std::set<HexCoord>& shape, int32_t minHeight);
// Some tile other than air lies above the cell in its column, below level
// 64; a cell at 63 or above has nothing over it.
bool isCoveredByRock(HexTerrain* terrain, const HexCoord& cell);
// isCoveredByRock for every cell: a set piece never opens to the sky.
bool isCoveredByRock(HexTerrain* terrain, const std::set<HexCoord>& shape);
// One piece: nothing is left once the part connected to the first cell is taken away.
bool isConnected(const std::set<HexCoord>& cells);
// Empty, or one connected piece over at most maxColumns columns: where a set
// piece may open into the cave that called it.
bool isSmallConnectedPatch(const std::set<HexCoord>& overlap, std::size_t maxColumns);

} // namespace SpecialRegionShapeChecks
