// The surface of a newly created world: every column gets inner tiles, one
// top tile at its elevation and air above. Elevations come from one octave
// of improved Perlin noise sampled on a sphere, quantised into terraces three
// levels apart (39 to 60), with low land raised to 40 along the edges of the
// grid; ramps then let creatures walk up the terrace steps, and scenery is
// placed last. The surface is always built from the biome "grassland".
//
// The terrain calls generateTerrain once per attempt at creating a world,
// on the main thread, before any region is generated. Every random choice
// draws from HexRandom in a fixed order (noise seeding, the tiles column by
// column, the ramp candidates, the scenery), so a seed gives one surface.
#pragma once

#include "geometry/HexCoord.h"
#include "terrain/HexColumn.h"

#include <vector>

class HexColumn;
class HexTerrain;

namespace HexTerrainGenerator {

using ColumnGrid = std::vector<std::vector<HexColumn>>; // [q][r]

// Writes the surface into the grid of the terrain; progress is reported at
// 0.0 (elevation), 0.1 (ramps) and 0.2 (scenery).
void generateTerrain(ColumnGrid& grid, HexTerrain& terrain);

// The noise at cell (a, b) of face d of a net of five faces of c rows around
// the sphere. Meaningful only after generateTerrain has seeded the noise.
double noise_icosahedron(int a, int b, int c, int d);

// The elevation (before ramps) of cell (i, j) of a grid of n rows whose row i
// holds rowLength columns, for a noise value v: the terrace of v, and 40 for
// low land within one step of the edge.
int getElevation(double v, int i, int j, int n, int rowLength);

} // namespace HexTerrainGenerator
