/*
 * Carves two cave rooms, one above the other, joined by a ladder, with corridors leading out of
 * the second one. The planning steps share one map from cell to tile type, in which a later entry
 * replaces an earlier one, so generate runs them in a fixed order: the first room, the second room
 * derived from its floor, then the ladder through the planned air. Rooms and ladder are tested
 * together before corridors are added, and each corridor is tested by itself. Terrain and region
 * tracker are written only after that.
 */
#include "terrain_generation/special_region_generators/LadderConnectionGenerator.h"

#include "HexIdMaker.h"
#include "HexWorld.h"
#include "geometry/HexGeometry.h"
#include "random/HexRandom.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTileLibrary.h"
#include "terrain_generation/HexRegionTracker.h"
#include "terrain_generation/HexRoomGenerator.h"
#include "terrain_generation/special_region_generators/SpecialRegionShapeChecks.h"

#include <array>
#include <numeric>

namespace {

constexpr std::size_t MAX_TOUCH_COLUMNS = 5;
constexpr int32_t CORRIDOR_STEPS = 4;

HexCoord step(HexCoord2d::HexDirection direction) {
    return HexCoord(HexCoord2d::HexCoord2dFromDirection(direction));
}

HexCoord raised(const HexCoord& cell, int32_t levels) { return HexCoord(cell.q, cell.r, cell.z + levels); }

} // namespace

// A refused plan returns early with plannedTiles still holding it until the next call clears it,
// and with regionId still naming the last connection built.
SpecialRegionGenerator::GenerationResult LadderConnectionGenerator::generate(GenerationInput input,
                                                                             const std::set<HexCoord>& forbidden) {
    plannedTiles.clear();
    const bool up = HexRandom::getUniformInt(0, 1) == 1;
    const std::set<HexCoord> body = planRoomBody(input.position, input.direction);
    const std::set<HexCoord> secondaryFloor = planSecondaryRoom(body, input.direction, up);
    // The ladder is planned last because its column runs through air planned by the two steps
    // before; planned earlier, its pieces would be replaced by air.
    const std::set<HexCoord> ladder = planLadder(body, up);
    if (!checkPlanValidity(forbidden, input.minHeight)) {
        return {};
    }
    // A refusal above drops the whole connection, while a refused corridor is merely left out. The
    // second floor joins the exits below, so the caller has somewhere to continue even with no
    // corridor.
    std::set<HexCoord> exits = planCorridors(secondaryFloor, forbidden, input.minHeight);
    exits.insert(secondaryFloor.begin(), secondaryFloor.end());

    HexTerrain* terrain = world->getTerrain();
    for (const auto& [cell, tile] : plannedTiles) {
        terrain->setTile(cell, tile);
    }
    regionId = HexIdMaker::getInstance()->getUniqueId();
    // The region takes the first room, floor included, and the ladder. Of the second room it takes
    // only ladder cells, since the caller's cave goes on from there.
    for (const HexCoord& cell : body) {
        regionTracker->addToRegion(cell, regionId);
    }
    for (const HexCoord& cell : ladder) {
        regionTracker->addToRegion(cell, regionId);
    }
    return {true, exits};
}

// The centre lies roomRadius columns ahead, so the disc's rim reaches back to position. With
// position at level 10 the body spans levels 10 to 14, but air is planned only for 11 to 14. Level
// 10 is still returned because the later steps find the floor as the body's lowest level.
std::set<HexCoord> LadderConnectionGenerator::planRoomBody(const HexCoord& position,
                                                           HexCoord2d::HexDirection direction) {
    const uint64_t air = HexTileLibrary::getInstance()->getAirTileId();
    const HexCoord centre = position + step(direction) * roomRadius;
    std::set<HexCoord> body;
    for (int32_t i = 0; i <= height; ++i) {
        for (const HexCoord& cell :
             HexRoomGenerator::generateRoomShape(raised(centre, i), direction, roomRadius, 1)) {
            body.insert(cell);
            if (i >= 1) {
                plannedTiles[cell] = air;
            }
        }
    }
    return body;
}

// With the body's floor at level 10 and height 4, going up puts the second floor at 15 with air at
// 16 to 19, and going down puts it at 5 with air at 6 to 9. Either way one level of floor is left
// between the storeys.
std::set<HexCoord> LadderConnectionGenerator::planSecondaryRoom(const std::set<HexCoord>& body,
                                                                HexCoord2d::HexDirection /*direction*/, bool up) {
    const uint64_t air = HexTileLibrary::getInstance()->getAirTileId();
    const int32_t m = HexGeometry::getAreaMinHeight(body);
    const int32_t shift = up ? height + 1 : -(height + 1);
    std::set<HexCoord> floor;
    for (const HexCoord& cell : body) {
        if (cell.z == m) {
            floor.insert(raised(cell, shift));
        }
    }
    for (const HexCoord& cell : floor) {
        for (int32_t i = 1; i <= height; ++i) {
            plannedTiles[raised(cell, i)] = air;
        }
    }
    return floor;
}

// For a body floor at level 10, going up gives the top piece at 15, the bottom at 11 and middles
// at 12 to 14; going down gives 10, 6 and 7 to 9. The body must not be empty, as the fallback
// reads the first floor cell.
std::set<HexCoord> LadderConnectionGenerator::planLadder(const std::set<HexCoord>& body, bool up) {
    const HexTileLibrary* tiles = HexTileLibrary::getInstance();
    const int32_t m = HexGeometry::getAreaMinHeight(body);
    std::set<HexCoord> floor;
    for (const HexCoord& cell : body) {
        if (cell.z == m) {
            floor.insert(cell);
        }
    }
    const std::set<HexCoord> core = HexGeometry::getAreaCentroid(floor);
    const HexCoord c = core.empty() ? *floor.begin() : *core.begin();
    // The top piece takes the place of a floor cell of the upper room, which opens the level
    // between the storeys.
    const HexCoord top = up ? raised(c, height + 1) : c;
    const HexCoord bottom = up ? raised(c, 1) : raised(c, -height);
    plannedTiles[top] = tiles->getTileId("ladder_top");
    plannedTiles[bottom] = tiles->getTileId("ladder_bot");
    std::set<HexCoord> ladder = {top, bottom};
    const uint64_t middle = tiles->getTileId("ladder_mid");
    for (int32_t z = top.z - 1; z > bottom.z; --z) {
        const HexCoord cell(c.q, c.r, z);
        plannedTiles[cell] = middle;
        ladder.insert(cell);
    }
    return ladder;
}

// A region right beside the planned cells refuses the plan too, because their neighbours are
// tested with them. Forbidden cells may be met in one small patch, which lets the first room open
// into the calling cave.
bool LadderConnectionGenerator::checkPlanValidity(const std::set<HexCoord>& forbidden, int32_t minHeight) const {
    using namespace SpecialRegionShapeChecks;
    std::set<HexCoord> planned;
    for (const auto& entry : plannedTiles) {
        planned.insert(planned.end(), entry.first);
    }
    if (!isAtOrAbove(planned, minHeight) || !isCoveredByRock(world->getTerrain(), planned)) {
        return false;
    }
    const std::set<HexCoord> expanded = HexGeometry::expandAreaBorder(planned);
    return isSmallConnectedPatch(HexGeometry::getIntersection(expanded, forbidden), MAX_TOUCH_COLUMNS) &&
           HexRoomGenerator::isAreaInBounds(expanded, world->getTerrain()) &&
           regionTracker->getRegionsIntersection(expanded).empty();
}

// Taking the first entries of a shuffled list gives each corridor a different direction. A refused
// direction is not replaced by another, so the result can be empty.
std::set<HexCoord> LadderConnectionGenerator::planCorridors(const std::set<HexCoord>& secondaryFloor,
                                                            const std::set<HexCoord>& forbidden, int32_t minHeight) {
    const uint64_t air = HexTileLibrary::getInstance()->getAirTileId();
    const HexCoord c0 = *HexGeometry::getAreaCentroid(secondaryFloor).begin();
    std::array<int32_t, 6> directions{};
    std::iota(directions.begin(), directions.end(), 0);
    HexRandom::shuffle(directions.begin(), directions.end());
    const int32_t count = HexRandom::getUniformInt(1, 4);
    std::set<HexCoord> result;
    for (int32_t n = 0; n < count; ++n) {
        const HexCoord unit = step(static_cast<HexCoord2d::HexDirection>(directions[static_cast<std::size_t>(n)]));
        std::set<HexCoord> cells;
        std::set<HexCoord> ends;
        for (int32_t i = 1; i <= CORRIDOR_STEPS; ++i) {
            // The disc centres lie 3 to 6 columns from c0. The first disc reaches back to column
            // 2, so it overlaps the room's rim and opens it, yet stays clear of the ladder in the
            // middle.
            const std::set<HexCoord> around =
                    HexGeometry::expandAreaBorder(std::set<HexCoord>{c0 + unit * (i + roomRadius)});
            for (const HexCoord& cell : around) {
                for (int32_t k = 0; k <= height; ++k) {
                    cells.insert(raised(cell, k));
                }
            }
            if (i == CORRIDOR_STEPS) {
                ends = around;
            }
        }
        // The tracker does not hold this connection yet, so overlapping its own rooms does not
        // count as meeting another region.
        if (!checkCorridorValidity(cells, forbidden, minHeight)) {
            continue;
        }
        for (const HexCoord& cell : cells) {
            // The floor level is part of the tested cells but is not planned, so the corridor
            // keeps its natural floor.
            if (cell.z > c0.z) {
                plannedTiles[cell] = air;
            }
        }
        result.insert(ends.begin(), ends.end());
    }
    return result;
}

// Unlike the test of the rooms, this one accepts no contact with forbidden cells, neighbours
// included, so a corridor cannot open back into the calling cave.
bool LadderConnectionGenerator::checkCorridorValidity(const std::set<HexCoord>& cells,
                                                      const std::set<HexCoord>& forbidden, int32_t minHeight) const {
    using namespace SpecialRegionShapeChecks;
    if (!isAtOrAbove(cells, minHeight) || !isCoveredByRock(world->getTerrain(), cells)) {
        return false;
    }
    const std::set<HexCoord> expanded = HexGeometry::expandAreaBorder(cells);
    return HexRoomGenerator::isAreaInBounds(expanded, world->getTerrain()) &&
           regionTracker->getRegionsIntersection(expanded).empty() &&
           HexGeometry::getIntersection(expanded, forbidden).empty();
}
