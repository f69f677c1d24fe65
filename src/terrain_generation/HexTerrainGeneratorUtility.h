// Tile writes and measurements that every world generator shares: writes
// guarded against levels outside a column, random cells over the whole world,
// the free and walkable height above a cell, digging and raising columns, and
// spiral staircases. Stateless; whatever they change goes into the terrain,
// without events (the world is still being built).
//
// Main thread only, during world generation: they read and write the terrain
// without locks and draw from the shared HexRandom.
#pragma once

#include "geometry/HexColumnHeight.h"
#include "geometry/HexCoord.h"
#include "terrain_generation/HexRandomCells.h"

#include <cstdint>
#include <vector>

class HexColumn;
class HexTerrain;

namespace HexTerrainGeneratorUtility {

// Levels in a column, as the generators count them.
constexpr int COLUMN_LEVELS = HEX_COLUMN_HEIGHT;

// Writes the tile type where the column holds a real level (off the grid and
// outside 0..63 nothing is written).
void setTile(HexTerrain* terrain, const HexCoord& cell, uint64_t tileId);
void setTile(HexColumn& column, int level, uint64_t tileId);

// int(size_q × size_r × 64 × density) cells, each drawn as q, r, level in
// that order; cells may repeat.
std::vector<HexCoord> generateRandomGlobalCoords(HexTerrain* terrain, double density);
// The same cells from the same draws, read back one at a time instead of
// listed (see HexRandomCells).
HexRandomCells drawRandomGlobalCells(HexTerrain* terrain, double density);

// The first level from the cell's up whose tile stops creatures or
// projectiles; 64 when none does. Minus the cell's level: its free headroom.
int getPassableHeight(const HexCoord& cell, HexTerrain* terrain);
// The first walkable level from the cell's up; 64 when none.
int getWalkableHeight(const HexCoord& cell, HexTerrain* terrain);

// Air into count levels from the lowest cell up.
void digColumn(const HexCoord& lowest, int count, HexTerrain* terrain);
// The lowest cell's own type into count levels from it up.
void generateColumnOnLocation(const HexCoord& lowest, int count, HexTerrain* terrain);

// The rise (1 to 6) from a walkable cell to the next walkable level above it
// in its column; 0 when the cell is not walkable or the rise is larger.
int checkValidSpiralStairLocation(const HexCoord& cell, HexTerrain* terrain);
// A winding stair from the walkable cell up to the next floor: a shaft of air
// over the cell and its six neighbours, the steps raised on the neighbours in
// a randomly rotated and possibly reversed ring order. Nothing where no stair fits.
void generateSpiralStairsOnLocation(const HexCoord& cell, HexTerrain* terrain);

} // namespace HexTerrainGeneratorUtility
