// Scenery: single tiles of a biome's scenery list placed in the air cell just
// above walkable ground. At each such cell every entry's formula gives its
// weight from the cell's threat ("t") and ground level ("h"); one entry is
// drawn by weight and placed when the cell has the headroom it needs.
// generateScenery decorates the whole surface with "grassland" at random
// cells; generateSceneryOnRegion decorates the ground cells of one region with
// the region's biome, each tried with the biome's scenery density.
//
// Main thread only, during world generation; draws from HexRandom in a fixed
// order (see each function).
#pragma once

#include "geometry/HexCoord.h"

#include <cstdint>
#include <map>

class HexTerrain;

namespace HexSceneryGenerator {

// Cells drawn over the whole world at density 0.05 (three draws each, all
// first); then one weighted draw per cell that qualifies with a total weight
// above 0. The threat of a cell comes from the terrain's threat map.
void generateScenery(HexTerrain* terrain);
// Per ground cell of the map, in map order: one draw in 0..1, and when it is
// below the biome's scenery density, the cell above it is tried with the
// mapped threat (one more draw when it qualifies with a weight above 0).
void generateSceneryOnRegion(const std::map<HexCoord, int>& threats, uint64_t biomeId, HexTerrain* terrain);

} // namespace HexSceneryGenerator
