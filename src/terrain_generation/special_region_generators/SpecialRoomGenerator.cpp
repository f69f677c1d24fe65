/*
 * Builds a walled room beside a cave in a fixed sequence: search, shape, test, then carving, door,
 * furniture, region and population. The base class drives the order, while derived rooms supply
 * the furniture and biome and may replace the carving or add lower levels. The spawner cells
 * gathered during furnishing travel on to the populator, and regionId carries the new region from
 * registration to population. The helpers at the end pick furniture and spread it over the ring
 * inside the walls.
 */
#include "terrain_generation/special_region_generators/SpecialRoomGenerator.h"

#include "HexIdMaker.h"
#include "HexWorld.h"
#include "geometry/HexGeometry.h"
#include "random/HexRandom.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTileLibrary.h"
#include "terrain_generation/HexBiomeLibrary.h"
#include "terrain_generation/HexRegionPopulator.h"
#include "terrain_generation/HexRegionTracker.h"
#include "terrain_generation/HexRoomGenerator.h"
#include "terrain_generation/special_region_generators/SpecialRegionShapeChecks.h"

#include <map>

namespace {

constexpr int32_t START_SEARCH_STEPS = 10;
constexpr std::size_t MAX_TOUCH_COLUMNS = 5;

HexCoord step(HexCoord2d::HexDirection direction) {
    return HexCoord(HexCoord2d::HexCoord2dFromDirection(direction));
}

} // namespace

SpecialRoomGenerator::SpecialRoomGenerator(HexWorld* world, HexRegionTracker* regionTracker)
    : SpecialRegionGenerator(world, regionTracker) {}

SpecialRegionGenerator::GenerationResult SpecialRoomGenerator::generate(GenerationInput input,
                                                                        const std::set<HexCoord>& forbidden) {
    const std::optional<HexCoord> start = findStartPos(input.position, input.direction, forbidden);
    if (!start) {
        return {};
    }
    const std::set<HexCoord> shape = createRoomShape(*start, input.direction);
    if (!checkShapeIntersections(shape, forbidden, input.minHeight)) {
        return {};
    }
    // Carving comes before the door: buildRoom fills the start cell's column with wall above the
    // floor, and buildDoor then overwrites part of it.
    carve(shape, *start);
    buildDoor(*start);
    std::vector<HexCoord> spawnerCells;
    furnish(shape, *start, spawnerCells);
    addToRegionTracker(shape);
    populate(*start, biomeName(), {}, spawnerCells);
    return {true, {}};
}

std::optional<HexCoord> SpecialRoomGenerator::findStartPos(const HexCoord& position,
                                                           HexCoord2d::HexDirection direction,
                                                           const std::set<HexCoord>& forbidden) const {
    for (int32_t i = 0; i < START_SEARCH_STEPS; ++i) {
        const HexCoord candidate = position + step(direction) * i;
        if (!forbidden.contains(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::set<HexCoord> SpecialRoomGenerator::createRoomShape(const HexCoord& start,
                                                         HexCoord2d::HexDirection direction) const {
    return createRoomShape(start, direction, lowestLevelOffset(), height);
}

std::set<HexCoord> SpecialRoomGenerator::createRoomShape(const HexCoord& start, HexCoord2d::HexDirection direction,
                                                         int32_t lowest, int32_t highest) const {
    // Moving the centre exactly one radius along the direction puts the start cell on the rim,
    // where the door can stand in the wall.
    const HexCoord centre = start + step(direction) * radius;
    std::set<HexCoord> shape;
    // Both bounds are included: offsets 0 to 4 give five discs, a floor and four levels above it.
    for (int32_t k = lowest; k <= highest; ++k) {
        const std::set<HexCoord> disc = HexRoomGenerator::generateRoomShape(
                HexCoord(centre.q, centre.r, centre.z + k), direction, radius, 1);
        shape.insert(disc.begin(), disc.end());
    }
    return shape;
}

bool SpecialRoomGenerator::checkShapeIntersections(const std::set<HexCoord>& shape,
                                                   const std::set<HexCoord>& forbidden, int32_t minHeight) const {
    using namespace SpecialRegionShapeChecks;
    // Evaluation stops at the first failure, so the coordinate test spares the column scans for a
    // shape that reaches too deep. The last condition refuses any overlap with a region that is
    // already registered.
    return isAtOrAbove(shape, minHeight) && isCoveredByRock(world->getTerrain(), shape) &&
           isSmallConnectedPatch(HexGeometry::getIntersection(shape, forbidden), MAX_TOUCH_COLUMNS) &&
           HexRoomGenerator::isAreaInBounds(shape, world->getTerrain()) &&
           regionTracker->getRegionsIntersection(shape).empty();
}

void SpecialRoomGenerator::buildRoom(const std::set<HexCoord>& shape) {
    const HexTileLibrary* tiles = HexTileLibrary::getInstance();
    const uint64_t wall = tiles->getTileId("wall_white");
    const uint64_t brick = tiles->getTileId("brick");
    const uint64_t air = tiles->getAirTileId();
    const int32_t z0 = HexGeometry::getAreaMinHeight(shape);
    const std::set<HexCoord> walls = HexGeometry::getAreaBorder(shape);
    HexTerrain* terrain = world->getTerrain();
    for (const HexCoord& cell : shape) {
        // The floor test wins over the wall test. With z0 = 10, a border cell is brick at level 10
        // and wall at 11, while an inner cell at 11 becomes air.
        terrain->setTile(cell, cell.z == z0 ? brick : walls.contains(cell) ? wall : air);
    }
}

void SpecialRoomGenerator::buildDoor(const HexCoord& start) {
    const uint64_t door = HexTileLibrary::getInstance()->getTileId("wood_door");
    // With a height of 4 the door fills offsets 1 to 3. The start cell itself keeps its floor
    // tile, and the wall at offset 4 remains above the door.
    for (int32_t k = 1; k < height; ++k) {
        world->getTerrain()->setTile(HexCoord(start.q, start.r, start.z + k), door);
    }
}

void SpecialRoomGenerator::addToRegionTracker(const std::set<HexCoord>& shape) {
    // Replaces the id of the previous room, so getRegionId refers to the latest one only.
    regionId = HexIdMaker::getInstance()->getUniqueId();
    for (const HexCoord& cell : shape) {
        regionTracker->addToRegion(cell, regionId);
    }
}

void SpecialRoomGenerator::addItemToPos(const std::string& itemName, const HexCoord& cell,
                                        HexCoord2d::HexDirection direction) {
    HexRegionPopulator(world, regionTracker).addItemToPos(itemName, cell, direction);
}

void SpecialRoomGenerator::populate(const HexCoord& start, const std::string& biome,
                                    const std::set<HexCoord>& closedCells, const std::vector<HexCoord>& spawnerCells) {
    const uint64_t biomeId = HexBiomeLibrary::getInstance()->getBiomeId(biome);
    HexRegionPopulator populator(world, regionTracker);
    // Uses the stored regionId, so addToRegionTracker must have run for this room first.
    populator.populate(start, regionId, biomeId, closedCells, spawnerCells, {});
}

void SpecialRoomGenerator::placeOnRandomCandidate(const std::string& itemName, std::set<HexCoord>& candidates) {
    // With no cell left the item is dropped, and no random number is drawn.
    if (candidates.empty()) {
        return;
    }
    const HexCoord cell = HexRandom::randFromSet(candidates);
    // Taking the cell out keeps a later piece from being laid on the same one.
    candidates.erase(cell);
    const auto orientation = static_cast<HexCoord2d::HexDirection>(HexRandom::getUniformInt(0, 5));
    addItemToPos(itemName, cell, orientation);
}

// Both name sets are taken by value, so the moves between them leave the caller's sets as they
// were.
void SpecialRoomGenerator::placeChosenPieces(const std::set<HexCoord>& shape, const HexCoord& start,
                                             std::set<std::string> chosen, std::set<std::string> pool, int32_t kMin,
                                             int32_t kMax) {
    const int32_t k = HexRandom::getUniformInt(kMin, kMax);
    // Stops early when the pool runs dry: k = 5 with three names adds three. A name already in the
    // chosen set is merged, so it yields one piece, not two.
    for (int32_t i = 0; i < k && !pool.empty(); ++i) {
        const std::string name = HexRandom::randFromSet(pool);
        pool.erase(name);
        chosen.insert(name);
    }
    const int32_t floor = HexGeometry::getAreaMinHeight(shape);
    // Radius 1 covers the start cell and its neighbours; keeping them free leaves the way through
    // the door open.
    const std::vector<HexCoord> doorCells = HexCoord::generateAreaCoords(1, start);
    std::set<HexCoord> candidates = HexGeometry::subtractArea(
            furnitureRing(layerAt(shape, floor)), std::set<HexCoord>(doorCells.begin(), doorCells.end()));
    for (const std::string& name : chosen) {
        placeOnRandomCandidate(name, candidates);
    }
}

std::set<HexCoord> SpecialRoomGenerator::furnitureRing(const std::set<HexCoord>& floorLayer) {
    // The inner call strips the wall ring and the outer one takes the rim of what is left. For
    // radius 3, the 37 cells lose 18, and the remaining disc of 19 has a rim of 12.
    return HexGeometry::getAreaBorder(HexGeometry::subtractArea(floorLayer, HexGeometry::getAreaBorder(floorLayer)));
}

std::set<HexCoord> SpecialRoomGenerator::layerAt(const std::set<HexCoord>& shape, int32_t z) {
    // Every cell is looked at, so the result does not depend on how the set orders levels; a level
    // the shape does not reach gives an empty layer.
    std::set<HexCoord> layer;
    for (const HexCoord& cell : shape) {
        if (cell.z == z) {
            layer.insert(cell);
        }
    }
    return layer;
}
