/*
 * Carves a room at the end of a corridor, blocks the corridor with boulders and places an altar
 * among scattered decorations. generate first computes both shapes and checks them together, and
 * changes the terrain only once the checks pass. The steps after that depend on their order:
 * carving clears the cells that boulders and decorations then fill, and the altar's cell must be
 * known before the decorations are spread. The region is registered and populated last, without
 * spawner cells.
 */
#include "terrain_generation/special_region_generators/CollapsedAltarGenerator.h"

#include "HexWorld.h"
#include "geometry/HexGeometry.h"
#include "random/HexRandom.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTileLibrary.h"
#include "terrain_generation/HexRegionTracker.h"
#include "terrain_generation/HexRoomGenerator.h"
#include "terrain_generation/special_region_generators/SpecialRegionShapeChecks.h"

#include <algorithm>

namespace {

// Limit for the patch in which the shape may overlap the forbidden cells, which leaves room for
// the corridor mouth but not for a broad contact.
constexpr std::size_t MAX_TOUCH_COLUMNS = 5;

HexCoord step(HexCoord2d::HexDirection direction) {
    return HexCoord(HexCoord2d::HexCoord2dFromDirection(direction));
}

} // namespace

// The weights are relative: the draw scales with their sum, so they need not add up to 100 when
// one is changed or added.
CollapsedAltarGenerator::CollapsedAltarGenerator(HexWorld* world, HexRegionTracker* regionTracker)
    : SpecialRoomGenerator(world, regionTracker),
      boulderTiles{{"boulder", 60.0},
                   {"cracked_boulder", 15.0},
                   {"spiked_boulder", 5.0},
                   {"copper_boulder", 10.0},
                   {"tin_boulder", 10.0}} {}

SpecialRegionGenerator::GenerationResult CollapsedAltarGenerator::generate(GenerationInput input,
                                                                           const std::set<HexCoord>& forbidden) {
    const std::optional<HexCoord> start = findStartPos(input.position, input.direction, forbidden);
    if (!start) {
        return {};
    }
    // The room begins corridorLength steps from the start in the input direction, on the same
    // level.
    const HexCoord roomStart = *start + step(input.direction) * corridorLength;
    const std::set<HexCoord> corridor = createCorridorShape(*start, input.direction);
    const std::set<HexCoord> room = createRoomShape(roomStart, input.direction);
    const std::set<HexCoord> whole = HexGeometry::getUnion(corridor, room);
    if (!checkShapeIntersections(whole, room, forbidden, input.minHeight)) {
        return {};
    }
    buildRoom(whole);
    blockCorridorWithBoulders(corridor, room);
    const HexCoord altar = placeAltar(room);
    placeRoomDecorations(room, altar);
    addToRegionTracker(whole);
    populate(*start, biomeName(), {}, {});
    return {true, {}};
}

std::set<HexCoord> CollapsedAltarGenerator::createCorridorShape(const HexCoord& start,
                                                                HexCoord2d::HexDirection direction) const {
    std::set<HexCoord> corridor;
    // Stacks height + 1 copies of the same outline: the lowest is the floor, the height levels
    // above it become air.
    for (int32_t k = 0; k <= height; ++k) {
        const std::set<HexCoord> level = HexRoomGenerator::generateRoomShape(
                HexCoord(start.q, start.r, start.z + k), direction, corridorRadius, corridorLength);
        corridor.insert(level.begin(), level.end());
    }
    return corridor;
}

// The corridor may touch the forbidden cells in one small patch, but the room may not even border
// them. The whole shape, widened by its border, must also keep clear of every region already in
// the tracker.
bool CollapsedAltarGenerator::checkShapeIntersections(const std::set<HexCoord>& whole,
                                                      const std::set<HexCoord>& room,
                                                      const std::set<HexCoord>& forbidden,
                                                      int32_t minHeight) const {
    using namespace SpecialRegionShapeChecks;
    return isAtOrAbove(whole, minHeight) && isCoveredByRock(world->getTerrain(), whole) &&
           isSmallConnectedPatch(HexGeometry::getIntersection(whole, forbidden), MAX_TOUCH_COLUMNS) &&
           HexGeometry::getIntersection(HexGeometry::expandAreaBorder(room), forbidden).empty() &&
           HexRoomGenerator::isAreaInBounds(whole, world->getTerrain()) &&
           regionTracker->getRegionsIntersection(HexGeometry::expandAreaBorder(whole)).empty();
}

void CollapsedAltarGenerator::buildRoom(const std::set<HexCoord>& whole) {
    const uint64_t air = HexTileLibrary::getInstance()->getAirTileId();
    const int32_t z0 = HexGeometry::getAreaMinHeight(whole);
    for (const HexCoord& cell : whole) {
        // The lowest level is left as it is, so the existing ground serves as the floor.
        if (cell.z > z0) {
            world->getTerrain()->setTile(cell, air);
        }
    }
}

// Walks the running sum of the weights until it exceeds the draw. With the sums 60, 75, 80, 90 and
// 100, a draw of 77 passes the first two and picks spiked_boulder. The last entry is preset in
// case no sum exceeds the draw.
uint64_t CollapsedAltarGenerator::getRandomBoulderTileId() const {
    double total = 0.0;
    for (const auto& entry : boulderTiles) {
        total += entry.second;
    }
    const double x = HexRandom::getUniformDouble(0.0, total);
    double sum = 0.0;
    std::string name = boulderTiles.back().first;
    for (const auto& [tile, weight] : boulderTiles) {
        sum += weight;
        if (x < sum) {
            name = tile;
            break;
        }
    }
    return HexTileLibrary::getInstance()->getTileId(name);
}

void CollapsedAltarGenerator::blockCorridorWithBoulders(const std::set<HexCoord>& corridor,
                                                        const std::set<HexCoord>& room) {
    const int32_t walkingLevel = HexGeometry::getAreaMinHeight(corridor) + 1;
    // Cells the corridor shares with the room are left out, so the boulders stay in the passage.
    // Only the level above the floor is filled; higher corridor levels remain air.
    for (const HexCoord& cell : HexGeometry::subtractArea(corridor, room)) {
        if (cell.z == walkingLevel) {
            world->getTerrain()->setTile(cell, getRandomBoulderTileId());
        }
    }
}

HexCoord CollapsedAltarGenerator::placeAltar(const std::set<HexCoord>& room) {
    const std::set<HexCoord> floor = layerAt(room, HexGeometry::getAreaMinHeight(room));
    // The centroid comes as a set; its first cell in coordinate order is taken.
    const HexCoord altar = *HexGeometry::getAreaCentroid(floor).begin();
    const auto orientation = static_cast<HexCoord2d::HexDirection>(HexRandom::getUniformInt(0, 5));
    addItemToPos("cathedral_altar_no_seed", altar, orientation);
    return altar;
}

void CollapsedAltarGenerator::placeRoomDecorations(const std::set<HexCoord>& room, const HexCoord& altar) {
    const int32_t z0 = HexGeometry::getAreaMinHeight(room);
    std::set<HexCoord> candidates;
    for (const HexCoord& cell : layerAt(room, z0)) {
        candidates.insert(HexCoord(cell.q, cell.r, z0 + 1));
    }
    // The candidates lie one level above the floor, while altar is the floor cell itself, hence
    // the + 1.
    candidates.erase(HexCoord(altar.q, altar.r, altar.z + 1));
    const uint64_t bush = HexTileLibrary::getInstance()->getTileId("bush");
    // With six or more candidates this draws three to six pieces; with five, at most five. Each
    // drawn cell is erased, so no two pieces share one.
    const int32_t count = HexRandom::getUniformInt(3, std::min<int32_t>(static_cast<int32_t>(candidates.size()), 6));
    for (int32_t i = 0; i < count && !candidates.empty(); ++i) {
        const HexCoord cell = HexRandom::randFromSet(candidates);
        candidates.erase(cell);
        switch (HexRandom::getUniformInt(0, 2)) {
        case 0:
            world->getTerrain()->setTile(cell, getRandomBoulderTileId());
            break;
        case 1:
            world->getTerrain()->setTile(cell, bush);
            break;
        default: {
            const auto orientation = static_cast<HexCoord2d::HexDirection>(HexRandom::getUniformInt(0, 5));
            // addItemToPos takes the floor cell under the item, as for the altar, whereas setTile
            // above writes into the candidate cell itself.
            addItemToPos("crate", HexCoord(cell.q, cell.r, cell.z - 1), orientation);
            break;
        }
        }
    }
}
