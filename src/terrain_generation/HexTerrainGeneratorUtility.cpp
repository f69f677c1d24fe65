/*
 * Edits and measures terrain column by column. Writes end in the column overload of setTile, which
 * drops those aimed at levels that are not valid, so digging and filling may run past a column's
 * top. The height scans climb from a cell and return COLUMN_LEVELS when nothing stops them. Stair
 * building combines these: a check yields the rise, digging opens the shaft and its ring, and
 * filling raises the steps.
 */
#include "terrain_generation/HexTerrainGeneratorUtility.h"

#include "random/HexRandom.h"
#include "terrain/HexColumn.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"
#include "terrain/HexTileLibrary.h"

#include <algorithm>

namespace HexTerrainGeneratorUtility {

namespace {

// Slot VALID is 1 for every defined type and for the empty type, 0 for the
// invalid tile that levels outside a column (and cells off the grid) give.
bool isRealLevel(HexColumn& column, int level) {
    return column[level].getProperty(HexTile::VALID) == 1;
}

bool isPassable(const HexTile& tile) {
    return tile.getProperty(HexTile::PASSABLE_CREATURES) == 1 && tile.getProperty(HexTile::PASSABLE_PROJECTILES) == 1;
}

} // namespace

void setTile(HexTerrain* terrain, const HexCoord& cell, uint64_t tileId) {
    setTile(terrain->getColumn(HexCoord2d(cell)), cell.z, tileId);
}

void setTile(HexColumn& column, int level, uint64_t tileId) {
    if (isRealLevel(column, level)) HexTileLibrary::getInstance()->setTile(column, level, tileId);
}

std::vector<HexCoord> generateRandomGlobalCoords(HexTerrain* terrain, double density) {
    HexRandomCells cells = drawRandomGlobalCells(terrain, density);
    std::vector<HexCoord> coords;
    coords.reserve(cells.getRemaining());
    while (cells.getRemaining() > 0) coords.push_back(cells.next());
    return coords;
}

HexRandomCells drawRandomGlobalCells(HexTerrain* terrain, double density) {
    const HexCoord2d size = terrain->getSize();
    const uint32_t cells = static_cast<uint32_t>(size.q) * static_cast<uint32_t>(size.r) * COLUMN_LEVELS;
    // The product is truncated, so a density that yields less than one cell draws none.
    return HexRandomCells(static_cast<uint32_t>(cells * density), size.q, size.r, COLUMN_LEVELS);
}

// Returns an absolute level, not a distance: from level 41 with the first blocked tile at 44 the
// result is 44, and callers subtract cell.z to get 3 levels of headroom.
int getPassableHeight(const HexCoord& cell, HexTerrain* terrain) {
    HexColumn& column = terrain->getColumn(HexCoord2d(cell));
    for (int level = cell.z; level < COLUMN_LEVELS; ++level) {
        if (!isPassable(column[level])) return level;
    }
    return COLUMN_LEVELS;
}

int getWalkableHeight(const HexCoord& cell, HexTerrain* terrain) {
    for (int level = cell.z; level < COLUMN_LEVELS; ++level) {
        if (terrain->isTileWalkable(HexCoord(cell.q, cell.r, level))) return level;
    }
    return COLUMN_LEVELS;
}

void digColumn(const HexCoord& lowest, int count, HexTerrain* terrain) {
    const uint64_t air = HexTileLibrary::getInstance()->getTileId("air");
    HexColumn& column = terrain->getColumn(HexCoord2d(lowest));
    for (int i = 0; i < count; ++i) {
        const int level = lowest.z + i;
        if (level <= COLUMN_LEVELS - 1) setTile(column, level, air);
    }
}

void generateColumnOnLocation(const HexCoord& lowest, int count, HexTerrain* terrain) {
    HexColumn& column = terrain->getColumn(HexCoord2d(lowest));
    // The lowest level supplies the type and counts as the first of the count, so a count of 1
    // keeps the column's shape.
    const auto type = static_cast<uint64_t>(column[lowest.z].getProperty(HexTile::TYPE_ID));
    for (int i = 0; i < count; ++i) setTile(column, lowest.z + i, type);
}

int checkValidSpiralStairLocation(const HexCoord& cell, HexTerrain* terrain) {
    if (!terrain->isTileWalkable(cell)) return 0;
    int upper = COLUMN_LEVELS;
    for (int level = cell.z + 1; level < COLUMN_LEVELS; ++level) {
        if (terrain->isTileWalkable(HexCoord(cell.q, cell.r, level))) {
            upper = level;
            break;
        }
    }
    const int rise = upper - cell.z;
    // A ring has six columns and each carries one step, hence the limit: a floor at 40 with the
    // next at 44 gives 4, while one at 47 gives 0.
    return rise >= 1 && rise <= 6 ? rise : 0;
}

void generateSpiralStairsOnLocation(const HexCoord& cell, HexTerrain* terrain) {
    const int rise = checkValidSpiralStairLocation(cell, terrain);
    if (rise == 0) return;
    std::vector<HexCoord2d> ring = HexCoord2d::generateRingCoords(1, HexCoord2d(cell));
    // Drawn after the check, so a refused location uses up no random numbers.
    const int32_t turns = HexRandom::getUniformInt(0, 5);
    std::rotate(ring.begin(), ring.begin() + turns, ring.end());
    if (HexRandom::getUniformInt(0, 1) == 0) std::reverse(ring.begin(), ring.end());

    digColumn(HexCoord(cell.q, cell.r, cell.z + 1), rise + 3, terrain);
    int step = 1;
    for (const HexCoord2d& neighbour : ring) {
        // Digging comes first, or it would remove the new step; it spares level cell.z, whose type
        // the step copies. With a floor at 40 and rise 4, the step tops are 40 to 43, and the last
        // two columns are just dug.
        digColumn(HexCoord(neighbour.q, neighbour.r, cell.z + 1), rise + 3, terrain);
        if (step <= rise) {
            generateColumnOnLocation(HexCoord(neighbour.q, neighbour.r, cell.z), step, terrain);
            ++step;
        }
    }
}

} // namespace HexTerrainGeneratorUtility
