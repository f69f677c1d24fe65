#include "terrain_generation/HexSceneryGenerator.h"

#include "random/HexRandom.h"
#include "terrain/HexColumn.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"
#include "terrain_generation/HexBiomeLibrary.h"
#include "terrain_generation/HexTerrainGeneratorUtility.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace HexSceneryGenerator {

namespace {

constexpr double SURFACE_SCENERY_DENSITY = 0.05;
// Cells read ahead of their turn on the surface.
constexpr uint32_t LOOKAHEAD = 16;

void generateSceneryTileOnLocation(const HexCoord& cell, int threat, const HexBiomeLibrary::BiomeProperties& biome,
                                   HexTerrain* terrain) {
    if (cell.z <= 0) return;
    // Only the air just above a floor qualifies. Most cells drawn lie in rock
    // or high in the air, so the column's type bytes are read once here, with
    // the rules of the terrain's walkability test.
    HexColumn& column = terrain->getColumn(HexCoord2d(cell.q, cell.r));
    const int height = static_cast<int>(column.getHeight());
    auto properties = [&](int h) -> const HexTile::PropertyRow& {
        return HexTile::getTypeProperties(h < height ? column.getTileTypeByte(h) : HexTile::INVALID_TYPE_BYTE);
    };
    auto isWalkable = [&](int h) {
        if (properties(h)[HexTile::WALKABLE] != 1) return false;
        return h > 62 || properties(h + 1)[HexTile::PASSABLE_CREATURES] == 1;
    };
    const HexTile::PropertyRow& tile = properties(cell.z);
    if (tile[HexTile::PASSABLE_CREATURES] != 1 || tile[HexTile::PASSABLE_PROJECTILES] != 1) return;
    if (isWalkable(cell.z) || !isWalkable(cell.z - 1)) return;

    // Weights are small integers per entry; a total too large for one draw
    // is capped so that the draw's range still fits 32 bits.
    constexpr uint32_t LARGEST = std::numeric_limits<uint32_t>::max();
    std::vector<uint32_t> weights;
    weights.reserve(biome.scenery.size());
    uint32_t total = 0;
    for (const HexBiomeLibrary::TileDef& entry : biome.scenery) {
        uint32_t weight = HexBiomeLibrary::getSceneryWeight(entry, threat, cell.z - 1);
        if (weight > LARGEST - total) weight = LARGEST - total;
        weights.push_back(weight);
        total += weight;
    }
    if (total == 0) return;
    const uint32_t draw = HexRandom::getUniformUint(0, total - 1);
    uint32_t runningSum = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        runningSum += weights[i];
        if (draw < runningSum) {
            const HexBiomeLibrary::TileDef& chosen = biome.scenery[i];
            if (HexTerrainGeneratorUtility::getPassableHeight(cell, terrain) - cell.z >= chosen.headroom)
                HexTerrainGeneratorUtility::setTile(terrain, cell, chosen.tileId);
            return;
        }
    }
}

} // namespace

void generateScenery(HexTerrain* terrain) {
    // Every cell is drawn before the first is tried.
    HexRandomCells cells = HexTerrainGeneratorUtility::drawRandomGlobalCells(terrain, SURFACE_SCENERY_DENSITY);
    HexBiomeLibrary* biomes = HexBiomeLibrary::getInstance();
    const HexBiomeLibrary::BiomeProperties& biome = biomes->getBiome(biomes->getBiomeId("grassland"));
    const std::map<HexCoord, int32_t>& threats = terrain->getThreatLevels();
    // Cells lie anywhere in the world, and reading a column's tiles mostly
    // waits for memory: each cell is read a few turns ahead and its column
    // fetched then, so that those waits overlap.
    std::array<HexCoord, LOOKAHEAD> ahead;
    auto readAhead = [&](uint32_t turn) {
        HexCoord& cell = ahead[turn % LOOKAHEAD];
        cell = cells.next();
        const HexColumn& column = terrain->getColumn(HexCoord2d(cell));
        __builtin_prefetch(&column);
        __builtin_prefetch(column.getTilesState().types + std::clamp(cell.z, 0, HexColumn::TILES_PER_COLUMN - 1));
    };
    const uint32_t count = cells.getRemaining();
    for (uint32_t turn = 0; turn < std::min(count, LOOKAHEAD); ++turn) readAhead(turn);
    for (uint32_t turn = 0; turn < count; ++turn) {
        const HexCoord cell = ahead[turn % LOOKAHEAD];
        if (cells.getRemaining() > 0) readAhead(turn + LOOKAHEAD);
        auto found = threats.find(cell);
        generateSceneryTileOnLocation(cell, found == threats.end() ? 0 : found->second, biome, terrain);
    }
}

void generateSceneryOnRegion(const std::map<HexCoord, int>& threats, uint64_t biomeId, HexTerrain* terrain) {
    const HexBiomeLibrary::BiomeProperties& biome = HexBiomeLibrary::getInstance()->getBiome(biomeId);
    for (const auto& [ground, threat] : threats) {
        if (HexRandom::getUniformDouble(0, 1) < biome.sceneryDensity)
            generateSceneryTileOnLocation(HexCoord(ground.q, ground.r, ground.z + 1), threat, biome, terrain);
    }
}

} // namespace HexSceneryGenerator
