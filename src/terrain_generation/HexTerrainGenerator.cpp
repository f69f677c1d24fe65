#include "terrain_generation/HexTerrainGenerator.h"

#include "HexLoadingProgress.h"
#include "random/HexRandom.h"
#include "terrain/HexColumn.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"
#include "terrain/HexTileLibrary.h"
#include "terrain_generation/BasicPerlinNoise.h"
#include "terrain_generation/HexBiomeLibrary.h"
#include "terrain_generation/HexRandomCells.h"
#include "terrain_generation/HexSceneryGenerator.h"
#include "terrain_generation/HexTerrainGeneratorUtility.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <numbers>
#include <optional>
#include <vector>

namespace HexTerrainGenerator {

namespace {

// (1 + √5) / 100: the sphere's radius in noise units per row of the grid.
constexpr double RADIUS_PER_ROW = 0.032360679774997896;
constexpr double PI = std::numbers::pi;
constexpr double PI_FIFTH = 0.6283185307179586;
// Share of the levels of the first column that become ramp candidates.
constexpr double RAMP_CANDIDATE_DENSITY = 0.01;

// Reseeded at every generation, so that a retried world draws it afresh.
std::optional<siv::BasicPerlinNoise<double>> perlin;

void seedNoise() {
    perlin.reset();
    std::array<uint8_t, 256> permutation{};
    for (int i = 0; i < 256; ++i) permutation[static_cast<std::size_t>(i)] = static_cast<uint8_t>(i);
    for (int32_t m = 255; m >= 1; --m) {
        const int32_t j = HexRandom::getUniformInt(0, m);
        std::swap(permutation[static_cast<std::size_t>(m)], permutation[static_cast<std::size_t>(j)]);
    }
    perlin.emplace(permutation);
}

bool isInGrid(const ColumnGrid& grid, const HexCoord2d& column) {
    if (column.q < 0 || static_cast<std::size_t>(column.q) >= grid.size()) return false;
    const auto& row = grid[static_cast<std::size_t>(column.q)];
    if (column.r < 0 || static_cast<std::size_t>(column.r) >= row.size()) return false;
    return row[static_cast<std::size_t>(column.r)].getHeight() != 0;
}

HexColumn& columnAt(ColumnGrid& grid, const HexCoord2d& column) {
    return grid[static_cast<std::size_t>(column.q)][static_cast<std::size_t>(column.r)];
}

// Walkable at the level and room for a creature above (or the column's top).
bool isWalkableAt(HexColumn& column, int level) {
    if (column[level].getProperty(HexTile::WALKABLE) != 1) return false;
    if (level + 1 >= static_cast<int>(column.getHeight())) return true;
    return column[level + 1].getProperty(HexTile::PASSABLE_CREATURES) == 1;
}

// Per tile type byte: bit 0 when the type is walkable, bit 1 when creatures
// pass through it.
constexpr unsigned char WALKABLE_BIT = 1;
constexpr unsigned char PASSABLE_BIT = 2;
using WalkingBits = std::array<unsigned char, HexTile::NUM_TYPES>;

WalkingBits readWalkingBits() {
    WalkingBits bits{};
    for (std::size_t byte = 0; byte < bits.size(); ++byte) {
        const HexTile::PropertyRow& row = HexTile::getTypeProperties(byte);
        bits[byte] = static_cast<unsigned char>((row[HexTile::WALKABLE] == 1 ? WALKABLE_BIT : 0) |
                                                (row[HexTile::PASSABLE_CREATURES] == 1 ? PASSABLE_BIT : 0));
    }
    return bits;
}

// Levels first up to (not including) end as a mask; 0 <= first, end <= 64.
uint64_t levelRange(int first, int end) {
    if (first >= end) return 0;
    const uint64_t upTo = end >= 64 ? ~uint64_t{0} : (uint64_t{1} << end) - 1;
    return upTo & ~((uint64_t{1} << first) - 1);
}

// Which levels of a column hold walkable types and which hold types that
// creatures pass through, one bit per level.
struct LevelTypes {
    uint64_t walkable = 0;
    uint64_t passable = 0;

    // Levels first to end - 1 hold the type byte.
    void add(int first, int end, unsigned char byte, const WalkingBits& bits) {
        const uint64_t levels = levelRange(first, end);
        if ((bits[byte] & WALKABLE_BIT) != 0) walkable |= levels;
        if ((bits[byte] & PASSABLE_BIT) != 0) passable |= levels;
    }
};

// The levels at which a creature can stand in each column of the grid: the
// tile walkable and the next one passable for creatures, or the column's top.
// The ramp pass asks for walkable heights tens of times per candidate, at
// random columns; one mask per column answers with a bit scan and keeps the
// pass off the columns themselves, which are large and scattered in memory.
// The elevation pass hands in what it wrote to each column; a column that a
// ramp rewrites is read again from its type bytes.
class WalkableLevels {
public:
    explicit WalkableLevels(const ColumnGrid& grid) : walkingBits(readWalkingBits()), firstOfRow(grid.size() + 1, 0) {
        for (std::size_t q = 0; q < grid.size(); ++q) firstOfRow[q + 1] = firstOfRow[q] + grid[q].size();
        standable.resize(firstOfRow.back());
        heights.resize(firstOfRow.back());
    }

    const WalkingBits& getWalkingBits() const { return walkingBits; }

    // The column is in the grid and has levels.
    bool contains(const HexCoord2d& column) const {
        if (column.q < 0 || static_cast<std::size_t>(column.q) + 1 >= firstOfRow.size()) return false;
        const std::size_t q = static_cast<std::size_t>(column.q);
        if (column.r < 0 || static_cast<std::size_t>(column.r) >= firstOfRow[q + 1] - firstOfRow[q]) return false;
        return heights[indexOf(column)] != 0;
    }

    int getHeight(const HexCoord2d& column) const { return heights[indexOf(column)]; }

    // The first level at or above the cell's level where a creature can
    // stand; the column's height when there is none. The cell's column lies
    // in the grid.
    int getWalkableHeight(const HexCoord& cell) const {
        const std::size_t index = indexOf(HexCoord2d(cell));
        const int from = std::max(cell.z, 0);
        if (from >= HexColumn::TILES_PER_COLUMN) return heights[index];
        const uint64_t above = standable[index] >> from;
        return above == 0 ? heights[index] : from + std::countr_zero(above);
    }

    // The column, of the given height, holds the given types at its levels
    // below the height (up to 64).
    void set(const HexCoord2d& column, int height, const LevelTypes& types) {
        const std::size_t index = indexOf(column);
        // The grid's columns are 64 levels high, the empty placeholder 0.
        heights[index] = static_cast<uint8_t>(std::clamp(height, 0, 255));
        const int top = std::min(height, HexColumn::TILES_PER_COLUMN);
        const uint64_t topLevel = top > 0 ? uint64_t{1} << (top - 1) : 0;
        standable[index] = types.walkable & levelRange(0, top) & ((types.passable >> 1) | topLevel);
    }

    // Reads the column's type bytes.
    void read(const HexCoord2d& column, const HexColumn& tiles) {
        const unsigned char* bytes = tiles.getTilesState().types;
        const int height = static_cast<int>(tiles.getHeight());
        const int top = std::min(height, HexColumn::TILES_PER_COLUMN);
        LevelTypes types;
        for (int level = 0; level < top; ++level) types.add(level, level + 1, bytes[level], walkingBits);
        set(column, height, types);
    }

private:
    std::size_t indexOf(const HexCoord2d& column) const {
        return firstOfRow[static_cast<std::size_t>(column.q)] + static_cast<std::size_t>(column.r);
    }

    const WalkingBits walkingBits;       // of every type byte
    std::vector<std::size_t> firstOfRow; // index of each row's first column, then the number of columns
    std::vector<uint64_t> standable;     // per column, row by row: bit per level at which a creature can stand
    std::vector<uint8_t> heights;        // per column, row by row: its height
};

// An empty list cannot be drawn from; the fallback biome's stone stands in.
const std::vector<HexBiomeLibrary::TileDef>& drawableList(const std::vector<HexBiomeLibrary::TileDef>& list,
                                                          const std::vector<HexBiomeLibrary::TileDef>& fallback) {
    return list.empty() ? fallback : list;
}

uint64_t drawTile(const std::vector<HexBiomeLibrary::TileDef>& list) {
    const int32_t index = HexRandom::getUniformInt(0, static_cast<int32_t>(list.size()) - 1);
    return list[static_cast<std::size_t>(index)].tileId;
}

// The tile draws of the elevation pass. A one-entry list yields its entry
// whatever the draw, so such draws are only counted, and the sequence is
// moved past them in one go before the next draw whose value is read and at
// the end of the pass: it ends where one draw per level leaves it.
class TileDraws {
public:
    uint64_t draw(const std::vector<HexBiomeLibrary::TileDef>& list) {
        if (list.size() == 1) {
            ++unread;
            return list.front().tileId;
        }
        settle();
        return drawTile(list);
    }

    // The draws of count levels from a one-entry list, counted at once.
    void count(int levels) { unread += static_cast<uint32_t>(std::max(levels, 0)); }

    // Makes the counted draws.
    void settle() {
        HexRandom::skip(unread);
        unread = 0;
    }

private:
    uint32_t unread = 0; // draws counted but not yet made
};

// All 64 type bytes of the column are the same.
bool isUniform(const unsigned char* types) {
    uint64_t words[HexColumn::TILES_PER_COLUMN / 8];
    std::memcpy(words, types, sizeof(words));
    const uint64_t first = uint64_t{types[0]} * 0x0101010101010101ULL;
    for (const uint64_t word : words)
        if (word != first) return false;
    return true;
}

void generateElevation(ColumnGrid& grid, WalkableLevels& walkable) {
    HexBiomeLibrary* biomes = HexBiomeLibrary::getInstance();
    const HexBiomeLibrary::BiomeProperties& grassland = biomes->getBiome(biomes->getBiomeId("grassland"));
    const HexBiomeLibrary::BiomeProperties& fallback = biomes->getBiome(0);
    const auto& topTiles = drawableList(grassland.topTiles, fallback.topTiles);
    const auto& innerTiles = drawableList(grassland.innerTiles, fallback.innerTiles);
    const HexTileLibrary* tiles = HexTileLibrary::getInstance();
    const uint64_t air = tiles->getTileId("air");
    const uint64_t nextTileId = tiles->getNextId();
    // Levels holding these type bytes may be written (slot VALID).
    std::array<bool, HexTile::NUM_TYPES> validBytes{};
    for (std::size_t byte = 0; byte < validBytes.size(); ++byte)
        validBytes[byte] = HexTile::getTypeProperties(byte)[HexTile::VALID] == 1;

    const int n = static_cast<int>(grid.size());
    const double rows = n;
    const double radius = rows * RADIUS_PER_ROW;
    const double angleUnit = PI / (3.0 * rows);
    const double inverseRows = 1.0 / rows;
    const WalkingBits& walkingBits = walkable.getWalkingBits();
    TileDraws draws;
    for (int i = 0; i < n; ++i) {
        auto& row = grid[static_cast<std::size_t>(i)];
        const int rowLength = static_cast<int>(row.size());
        for (int j = 0; j < rowLength; ++j) {
            const int s = i + j;
            const double S = i + j;
            double K = (i - j) * inverseRows;
            if (0 < s && s < n - 1) K = K * rows / S;
            if (2 * n <= s && s < 3 * n) K = K * rows / (3.0 * rows - S);
            const double latitude = S * angleUnit - PI / 2;
            const double longitude = (K + 1) * PI_FIFTH - PI;
            const double x = std::cos(longitude) * (std::cos(latitude) * radius);
            const double y = (std::cos(latitude) * radius) * std::sin(longitude);
            const double z = std::sin(latitude) * radius;
            const int elevation = getElevation(perlin->noise3D(x, y, z), i, j, n, rowLength);

            HexColumn& column = row[static_cast<std::size_t>(j)];
            const int height = std::min(static_cast<int>(column.getHeight()), HexColumn::TILES_PER_COLUMN);
            // The column is written in one go: the same bytes as one guarded
            // write per level, without an atomic update of the free bits per
            // level. A type the tile library does not define takes the guarded
            // write, which reports it.
            const unsigned char* current = column.getTilesState().types;
            unsigned char types[HexColumn::TILES_PER_COLUMN] = {};
            uint64_t levels = 0;
            // A column of one type byte throughout (a fresh grid) is writable
            // everywhere or nowhere, so its runs need no per-level check.
            const bool uniformlyWritable = isUniform(current) && validBytes[current[0]];
            // What the column holds afterwards, for the ramp pass. Known from
            // the writes when every level is written with a defined type;
            // otherwise read back from the column.
            LevelTypes written;
            bool writtenKnown = uniformlyWritable;
            auto write = [&](int level, uint64_t tile) {
                if (tile == 0 || tile >= nextTileId) {
                    HexTerrainGeneratorUtility::setTile(column, level, tile);
                    writtenKnown = false;
                } else if (validBytes[current[level]]) {
                    types[level] = static_cast<unsigned char>(tile);
                    levels |= uint64_t{1} << level;
                    written.add(level, level + 1, types[level], walkingBits);
                }
            };
            // Levels [from, to) of one tile: the tile is checked once.
            auto writeRun = [&](int from, int to, uint64_t tile) {
                if (tile == 0 || tile >= nextTileId) {
                    for (int level = from; level < to; ++level) write(level, tile);
                    return;
                }
                const auto byte = static_cast<unsigned char>(tile);
                if (uniformlyWritable) {
                    if (from >= to) return;
                    std::memset(types + from, byte, static_cast<std::size_t>(to - from));
                    levels |= levelRange(from, to);
                    written.add(from, to, byte, walkingBits);
                    return;
                }
                for (int level = from; level < to; ++level) {
                    if (!validBytes[current[level]]) continue;
                    types[level] = byte;
                    levels |= uint64_t{1} << level;
                }
            };
            // Level by level from the bottom: inner tiles, the top tile, air.
            const int innerEnd = std::clamp(elevation, 0, height);
            if (innerTiles.size() == 1) {
                draws.count(innerEnd);
                writeRun(0, innerEnd, innerTiles.front().tileId);
            } else {
                for (int level = 0; level < innerEnd; ++level) write(level, draws.draw(innerTiles));
            }
            if (elevation >= 0 && elevation < height) write(elevation, draws.draw(topTiles));
            writeRun(std::max(elevation + 1, 0), height, air);
            column.setTileTypes(levels, types);
            if (writtenKnown)
                walkable.set(HexCoord2d(i, j), static_cast<int>(column.getHeight()), written);
            else
                walkable.read(HexCoord2d(i, j), column);
        }
    }
    draws.settle();
}

// The neighbours of a column in the order of a ring of radius 1
// (HexCoord2d::generateRingCoords): a candidate climbs to the first higher
// one in this order.
constexpr std::array<HexCoord2d::HexDirection, 6> RING_ORDER = {
    HexCoord2d::DIRECTION_4, HexCoord2d::DIRECTION_5, HexCoord2d::DIRECTION_0,
    HexCoord2d::DIRECTION_1, HexCoord2d::DIRECTION_2, HexCoord2d::DIRECTION_3};

// Raises the columns from the candidate away from its higher neighbour into
// a slope of one level per column, down to the candidate's surface.
void buildRamp(ColumnGrid& grid, WalkableLevels& walkable, HexCoord2d p, int level, int diff, HexCoord2d step) {
    while (diff > 0) {
        if (!isInGrid(grid, p)) return;
        HexColumn& column = columnAt(grid, p);
        if (level < 0 || level >= static_cast<int>(column.getHeight())) return;
        if (!isWalkableAt(column, level)) return;
        const auto type = static_cast<uint64_t>(column[level].getProperty(HexTile::TYPE_ID));
        for (int k = 0; k < diff; ++k) HexTerrainGeneratorUtility::setTile(column, level + k, type);
        walkable.read(p, column);
        p = p + step;
        --diff;
    }
}

void generateRamps(ColumnGrid& grid, WalkableLevels& walkable) {
    if (grid.empty() || grid[0].empty()) return;
    const auto n = static_cast<int32_t>(grid.size());
    const auto rowLength = static_cast<int32_t>(grid[0].size());
    const auto height = static_cast<int32_t>(grid[0][0].getHeight());
    const uint32_t levels = static_cast<uint32_t>(rowLength) * static_cast<uint32_t>(n) * static_cast<uint32_t>(height);
    const auto count = static_cast<uint32_t>(RAMP_CANDIDATE_DENSITY * levels);

    // Every candidate is drawn before any ramp is built.
    HexRandomCells candidates(count, n, rowLength, height);
    while (candidates.getRemaining() > 0) {
        const HexCoord candidate = candidates.next();
        const HexCoord2d centre(candidate);
        if (!walkable.contains(centre)) continue;
        const int w = walkable.getWalkableHeight(candidate);
        if (w >= walkable.getHeight(centre)) continue;
        for (const HexCoord2d::HexDirection direction : RING_ORDER) {
            const HexCoord2d neighbour = centre + HexCoord2d::HexCoord2dFromDirection(direction);
            if (!walkable.contains(neighbour)) continue;
            const int neighbourLevel = walkable.getWalkableHeight(HexCoord(neighbour.q, neighbour.r, 0));
            if (neighbourLevel <= w) continue;
            const HexCoord2d away =
                HexCoord2d::HexCoord2dFromDirection(HexCoord2d::directionFromHexCoord2d(centre - neighbour));
            buildRamp(grid, walkable, centre, w, neighbourLevel - w, away);
            break;
        }
    }
}

void reportStage(double fraction, const char* text) {
    std::cout << text << '\n' << std::flush;
    HexLoadingProgress::report(fraction, text);
}

} // namespace

int getElevation(double v, int i, int j, int n, int rowLength) {
    int elevation = 3 * (static_cast<int>(std::exp(3 * v) + 40) / 3);
    if (elevation <= 39) {
        const int d = std::min({j, i, n - 1 - i, rowLength - 1 - j});
        const double g = std::exp(-0.25 * d * d);
        elevation = static_cast<int>((1 - g) * elevation + (g * 40 + 0.5));
    }
    return elevation;
}

void generateTerrain(ColumnGrid& grid, HexTerrain& terrain) {
    reportStage(0.0, "Generating elevation");
    seedNoise();
    WalkableLevels walkable(grid);
    generateElevation(grid, walkable);
    reportStage(0.1, "Generating ramps");
    generateRamps(grid, walkable);
    reportStage(0.2, "Generating scenery");
    HexSceneryGenerator::generateScenery(&terrain);
    std::cout << "Terrain generation complete\n" << std::flush;
}

double noise_icosahedron(int a, int b, int c, int d) {
    if (!perlin) return 0;
    const double S = a + b;
    const int s = a + b;
    const double rows = c;
    double K = static_cast<double>(a - b) / rows;
    if (0 < s && s < c - 1) K = K * rows / S;
    if (2 * c <= s && s < 3 * c) K = K * rows / (3.0 * rows - S);
    const double latitude = S / (3.0 * rows) * PI - PI / 2;
    const double longitude = PI_FIFTH * (((d + 10) % 5) * 2 + 1 + K) - PI;
    const double radius = rows * RADIUS_PER_ROW;
    return perlin->noise3D(std::cos(latitude) * radius * std::cos(longitude),
                           std::cos(latitude) * radius * std::sin(longitude), std::sin(latitude) * radius);
}

} // namespace HexTerrainGenerator
