/*
 * Builds caves in two shared containers, plannedTiles (what a cell will become) and plannedCells
 * (what the cave claims), and leaves terrain and region tracker alone until commit. Room steps
 * fill the plan, checkPlanValidity tests it, claimPlannedTiles adds the rooms' air to the claims,
 * and planWindingCorridor extends the plan by recursion. Candidate shapes go through
 * checkSortedShapeIntersections, which reads the claims, so the order of claiming decides what
 * later parts may cross. populateEntrance needs the region that commit registers.
 */
#include "terrain_generation/special_region_generators/WindingCaveGenerator.h"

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
#include "terrain_generation/HexThreatLevelCrawler.h"
#include "terrain_generation/special_region_generators/SpecialRegionShapeChecks.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double PI = std::numbers::pi;
constexpr int32_t START_SEARCH_STEPS = 10;
// getNextDirection sorts attempts 0 to 9 into bands of two, so this count and those bands belong
// together.
constexpr int32_t ATTEMPTS = 10;
constexpr int32_t ENTRANCE_CRAWL_CELLS = 50;
constexpr int32_t ENTRANCE_THREAT = 5;

HexCoord step(HexCoord2d::HexDirection direction) {
    return HexCoord(HexCoord2d::HexCoord2dFromDirection(direction));
}

HexCoord raised(const HexCoord& cell, int32_t levels) { return HexCoord(cell.q, cell.r, cell.z + levels); }

} // namespace

WindingCaveGenerator::WindingCaveGenerator(HexWorld* world, HexRegionTracker* regionTracker, int32_t corridorRadius,
                                           int32_t roomRadius, int32_t height)
    : SpecialRegionGenerator(world, regionTracker), corridorRadius(corridorRadius), roomRadius(roomRadius),
      height(height) {}

bool WindingCaveGenerator::checkShapeIntersections(const std::set<HexCoord>& shape,
                                                   const std::set<HexCoord>& forbidden, int32_t minHeight) const {
    return checkSortedShapeIntersections(std::vector<HexCoord>(shape.begin(), shape.end()), forbidden, minHeight);
}

// Every rule must hold for the whole shape; an empty shape passes. Repeats in the list would raise
// shape.size() and so loosen the overlap limit.
bool WindingCaveGenerator::checkSortedShapeIntersections(const std::vector<HexCoord>& shape,
                                                         const std::set<HexCoord>& forbidden,
                                                         int32_t minHeight) const {
    using namespace SpecialRegionShapeChecks;
    HexTerrain* terrain = world->getTerrain();
    const auto all = [&shape](auto&& rule) { return std::all_of(shape.begin(), shape.end(), rule); };
    // Every rule is a plain test of the shape, so their order only decides
    // the cost: the bounds go first, as in a small world the corridor search
    // runs into the edge far more often than into anything else (and the
    // rock above a cell is read only within the bounds).
    if (!all([terrain](const HexCoord& cell) { return terrain->checkInBounds(cell); }) ||
        !all([minHeight](const HexCoord& cell) { return cell.z >= minHeight; }) ||
        !all([terrain](const HexCoord& cell) { return isCoveredByRock(terrain, cell); })) {
        return false;
    }
    if (!all([&forbidden](const HexCoord& cell) { return !forbidden.contains(cell); })) {
        return false;
    }
    std::set<HexCoord> overlap;
    for (const HexCoord& cell : shape) {
        if (plannedCells.contains(cell)) {
            overlap.insert(overlap.end(), cell);
        }
    }
    // A segment starts where the last one ended, so some overlap is normal. The division rounds
    // down: a shape of 37 cells may share 18 with the plan but not 19, and a single claimed cell
    // fails because 1 > 0. The shared cells must also hang together, so a shape cannot meet the
    // plan in two separate places.
    if (!overlap.empty() && (overlap.size() > shape.size() / 2 || !isConnected(overlap))) {
        return false;
    }
    // Region 0 means the cell belongs to no region. Planned cells can still pass, since planning
    // alone registers nothing.
    return all([this](const HexCoord& cell) { return regionTracker->getRegion(cell) == 0; });
}

std::optional<HexCoord> WindingCaveGenerator::findStartPos(const HexCoord& position,
                                                           HexCoord2d::HexDirection direction,
                                                           const std::set<HexCoord>& forbidden,
                                                           int32_t minHeight) const {
    for (int32_t i = 0; i < START_SEARCH_STEPS; ++i) {
        const HexCoord candidate = position + step(direction) * i;
        // The nearest passing candidate wins, offset 0 being the position itself. The default
        // one-cell probe steps over claimed cells.
        if (checkShapeIntersections(startProbe(candidate), forbidden, minHeight)) {
            return candidate;
        }
    }
    return std::nullopt;
}

// Angles are radians and are not wrapped into one turn: cos and sin accept them as they are, and
// directionOfAngle reduces them itself.
double WindingCaveGenerator::getNextDirection(double angle, double lastTurn, int32_t attempt) const {
    if (HexRandom::getUniformInt(0, 10) == 0) {
        return angle + HexRandom::getUniformDouble(-PI / 4, PI / 4);
    }
    // Attempts 0 and 1 bend 22.5 to 45 degrees: from angle 1.0 with lastTurn -0.5, a turn of 0.6
    // gives 0.4. A lastTurn of 0 bends the positive way.
    if (attempt <= 1) {
        const double turn = HexRandom::getUniformDouble(PI / 8, PI / 4);
        return lastTurn < 0 ? angle - turn : angle + turn; // keeps turning the way it last turned
    }
    if (attempt <= 3) {
        return angle + HexRandom::getUniformDouble(-PI / 8, PI / 8);
    }
    if (attempt <= 5) {
        const double turn = HexRandom::getUniformDouble(PI / 4, PI / 2);
        return HexRandom::getUniformInt(0, 1) == 1 ? angle + turn : angle - turn;
    }
    // Attempts 6 and 7 bend 90 to 135 degrees, but not right after a bend of 90 or more, as two in
    // a row could fold the corridor back on itself; then it goes straight on.
    if (attempt <= 7 && std::abs(lastTurn) < PI / 2) {
        const double turn = HexRandom::getUniformDouble(PI / 2, 3 * PI / 4);
        return HexRandom::getUniformInt(0, 1) == 1 ? angle + turn : angle - turn;
    }
    return angle;
}

bool WindingCaveGenerator::tryBuildCorridorSegment(const HexCoord& from, const HexCoord& to, int32_t radius,
                                                   int32_t levels, const std::set<HexCoord>& forbidden,
                                                   std::vector<HexCoord>& newCells,
                                                   std::vector<HexCoord>& segmentCells, int32_t minHeight) {
    // Two samples per cell of distance keep neighbouring discs overlapping, so the corridor has no
    // gaps.
    const int32_t samples = 2 * from.getDistance2d(to);
    const std::set<HexCoord> cells = sweep(from, to, samples, samples, radius, levels);
    // The ring around the segment is tested too, though only the bare cells are planned; this
    // keeps the corridor's walls off other regions and forbidden cells.
    if (!checkSortedShapeIntersections(HexGeometry::expandedAreaCells(cells), forbidden, minHeight)) {
        return false;
    }
    planCorridorSegment(cells, newCells, segmentCells);
    return true;
}

std::set<HexCoord> WindingCaveGenerator::sweep(const HexCoord& from, const HexCoord& to, int32_t samples,
                                               int32_t divisor, int32_t radius, int32_t levels) {
    // Every column swept gets the same levels: the columns are collected
    // first (neighbouring samples' discs overlap mostly), and their cells
    // then come in the set's order, column by column and upwards.
    std::vector<HexCoord2d> columns;
    double q = from.q;
    double r = from.r;
    const double dq = divisor > 0 ? static_cast<double>(to.q - from.q) / divisor : 0.0;
    const double dr = divisor > 0 ? static_cast<double>(to.r - from.r) / divisor : 0.0;
    // With samples equal to divisor the end point is not sampled: from q 0 to q 8 with 16 samples
    // the step is 0.5 and the last sample sits at 7.5. The next segment begins on the end point
    // itself.
    for (int32_t i = 0; i < samples; ++i) {
        const HexCoord sample = HexCoord::fromFractionalCoord(q, r, from.z);
        q += dq;
        r += dr;
        const std::vector<HexCoord2d> disc = HexCoord2d::generateAreaCoords(radius, HexCoord2d(sample));
        columns.insert(columns.end(), disc.begin(), disc.end());
    }
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    std::set<HexCoord> cells;
    for (const HexCoord2d& column : columns) {
        for (int32_t k = 0; k <= levels; ++k) {
            cells.insert(cells.end(), HexCoord(column.q, column.r, from.z + k));
        }
    }
    return cells;
}

void WindingCaveGenerator::planCorridorSegment(const std::set<HexCoord>& cells, std::vector<HexCoord>& newCells,
                                               std::vector<HexCoord>& segmentCells) {
    const uint64_t dirt = HexTileLibrary::getInstance()->getTileId("dirt");
    const uint64_t air = HexTileLibrary::getInstance()->getAirTileId();
    for (const HexCoord& cell : cells) {
        // The lowest cell of each column becomes the floor: from level 10 with 4 levels, 10 is
        // dirt and 11 to 14 are air. Tiles planned earlier for these cells are overwritten.
        plannedTiles[cell] = cells.contains(raised(cell, -1)) ? air : dirt;
        segmentCells.push_back(cell);
    }
    for (const HexCoord& cell : cells) {
        // Only cells claimed for the first time are listed, so undoing this segment leaves the
        // claims of earlier parts in place.
        if (plannedCells.insert(cell).second) {
            newCells.push_back(cell);
        }
    }
}

// Each call places one segment and recurses from its end; with none left it places the end room.
// The caller's lists grow only on success, and a failing call has already taken its own segments
// back out.
std::pair<bool, std::set<HexCoord>> WindingCaveGenerator::planWindingCorridor(
        const HexCoord& from, double angle, double lastTurn, int32_t segmentsLeft, int32_t& calls,
        const std::set<HexCoord>& forbidden, std::vector<HexCoord>& newCells, std::vector<HexCoord>& segmentCells,
        int32_t minHeight) {
    // The counter is shared by the whole search, so it limits calls, not depth. Once it is spent,
    // open levels still run through their remaining attempts, but each deeper call fails at once.
    if (++calls > CALL_BUDGET) {
        return {false, {}};
    }
    if (segmentsLeft <= 0) {
        std::set<HexCoord> room = createFinalRoomShape(from, angle);
        // A room that does not fit fails this call, so the caller takes back the last segment and
        // tries another direction. A room that fits ends the search and needs no undo.
        if (!checkSortedShapeIntersections(HexGeometry::expandedAreaCells(room), forbidden, minHeight)) {
            return {false, {}};
        }
        planRoom(room);
        return {true, std::move(room)};
    }
    const auto [shortest, longest] = segmentLengthRange();
    for (int32_t attempt = 0; attempt < ATTEMPTS; ++attempt) {
        const double next = getNextDirection(angle, lastTurn, attempt);
        const int32_t length = HexRandom::getUniformInt(shortest, longest);
        const HexCoord offset = HexCoord::fromXYZ({static_cast<float>(length * std::cos(next)),
                                                   static_cast<float>(length * std::sin(next)), 0.0f});
        const HexCoord target(from.q + offset.q, from.r + offset.r, from.z);
        // Fresh lists for each attempt let the undo below reach this segment's cells and no
        // others.
        std::vector<HexCoord> segmentNew;
        std::vector<HexCoord> segmentAll;
        if (!tryBuildCorridorSegment(from, target, corridorRadius, height, forbidden, segmentNew, segmentAll,
                                     minHeight)) {
            continue;
        }
        // The signed turn next - angle makes the following segment's first attempts bend to the
        // same side. Deeper calls add to this attempt's lists only when they succeed.
        auto rest = planWindingCorridor(target, next, next - angle, segmentsLeft - 1, calls, forbidden, segmentNew,
                                        segmentAll, minHeight);
        if (rest.first) {
            newCells.insert(newCells.end(), segmentNew.begin(), segmentNew.end());
            segmentCells.insert(segmentCells.end(), segmentAll.begin(), segmentAll.end());
            return rest;
        }
        // A dead end: the segment leaves the plan, also where it covered an
        // earlier segment's cells, which then keep their terrain tiles.
        for (const HexCoord& cell : segmentNew) {
            plannedCells.erase(cell);
        }
        for (const HexCoord& cell : segmentAll) {
            plannedTiles.erase(cell);
        }
    }
    return {false, {}};
}

void WindingCaveGenerator::planRoom(const std::set<HexCoord>& room) {
    const uint64_t dirt = HexTileLibrary::getInstance()->getTileId("dirt");
    const uint64_t air = HexTileLibrary::getInstance()->getAirTileId();
    const int32_t z0 = HexGeometry::getAreaMinHeight(room);
    for (const HexCoord& cell : room) {
        // The lowest level becomes a dirt floor and is claimed; higher cells of the shape, and
        // height levels above each cell, become air that is not claimed here.
        if (cell.z == z0) {
            plannedTiles[cell] = dirt;
            plannedCells.insert(cell);
        } else {
            plannedTiles[cell] = air;
        }
        for (int32_t i = 1; i <= height; ++i) {
            plannedTiles[raised(cell, i)] = air;
        }
    }
}

std::set<HexCoord> WindingCaveGenerator::planRoomBody(const HexCoord& start, HexCoord2d::HexDirection direction) {
    const uint64_t air = HexTileLibrary::getInstance()->getAirTileId();
    const HexCoord centre = start + step(direction) * roomRadius;
    std::set<HexCoord> body;
    for (int32_t i = 0; i <= height; ++i) {
        for (const HexCoord& cell :
             HexRoomGenerator::generateRoomShape(raised(centre, i), direction, roomRadius, 1)) {
            body.insert(cell);
            // The floor level is claimed but gets no tile, so the terrain's own stays as ground.
            // The air above gets tiles, and its claim is left to claimPlannedTiles.
            if (i == 0) {
                plannedCells.insert(cell);
            } else {
                plannedTiles[cell] = air;
            }
        }
    }
    return body;
}

std::set<HexCoord> WindingCaveGenerator::planSecondaryRoom(const std::set<HexCoord>& body, bool upward) {
    if (body.empty()) {
        return {};
    }
    const uint64_t air = HexTileLibrary::getInstance()->getAirTileId();
    const int32_t z0 = HexGeometry::getAreaMinHeight(body);
    // One level more than the air leaves a floor between the storeys: with height 4 and a body on
    // levels 20 to 24, the second storey takes 25 to 29 or 15 to 19.
    const int32_t shift = upward ? height + 1 : -(height + 1);
    std::set<HexCoord> floor;
    for (const HexCoord& cell : body) {
        if (cell.z == z0) {
            floor.insert(raised(cell, shift));
        }
    }
    std::set<HexCoord> storey;
    for (const HexCoord& cell : floor) {
        for (int32_t i = 0; i <= height; ++i) {
            storey.insert(raised(cell, i));
            if (i == 0) {
                plannedCells.insert(cell);
            } else {
                plannedTiles[raised(cell, i)] = air;
            }
        }
    }
    return storey;
}

// The shaft runs from the lower storey's floor up through the upper storey's floor, whichever of
// them is the body. The body must not be empty, since its first floor cell is the fallback centre.
std::set<HexCoord> WindingCaveGenerator::planRopeHole(const std::set<HexCoord>& body, bool upward) {
    const uint64_t air = HexTileLibrary::getInstance()->getAirTileId();
    const int32_t z0 = HexGeometry::getAreaMinHeight(body);
    std::set<HexCoord> floor;
    for (const HexCoord& cell : body) {
        if (cell.z == z0) {
            floor.insert(cell);
        }
    }
    const std::set<HexCoord> core = HexGeometry::getAreaCentroid(floor);
    const HexCoord centre = core.empty() ? *floor.begin() : *core.begin();
    const HexCoord foot = upward ? centre : raised(centre, -(height + 1));
    plannedTiles[foot] = HexTileLibrary::getInstance()->getTileId("hole_dirt");
    std::set<HexCoord> shaft = {foot};
    // The extra step beyond height opens the upper floor: with height 4 and the foot on level 20,
    // air goes on 21 to 25.
    for (int32_t i = 1; i <= height + 1; ++i) {
        plannedTiles[raised(foot, i)] = air;
        shaft.insert(raised(foot, i));
        plannedCells.insert(raised(foot, i));
    }
    return shaft;
}

// Tests the tiled cells and their ring against the claims made so far. After claimPlannedTiles the
// tiled cells themselves would count as overlap and could exceed the allowed half.
bool WindingCaveGenerator::checkPlanValidity(const std::set<HexCoord>& forbidden, int32_t minHeight) const {
    std::set<HexCoord> planned;
    for (const auto& entry : plannedTiles) {
        planned.insert(planned.end(), entry.first);
    }
    return checkSortedShapeIntersections(HexGeometry::expandedAreaCells(planned), forbidden, minHeight);
}

void WindingCaveGenerator::applyPlannedChanges() {
    HexTerrain* terrain = world->getTerrain();
    for (const auto& [cell, tile] : plannedTiles) {
        terrain->setTile(cell, tile);
    }
}

void WindingCaveGenerator::addToRegionTracker(const std::set<HexCoord>& cells) {
    for (const HexCoord& cell : cells) {
        regionTracker->addToRegion(cell, regionId);
    }
}

void WindingCaveGenerator::clearPlan() {
    plannedCells.clear();
    plannedTiles.clear();
}

// The room group claims its floors and shaft while planning; from here its air counts too, both
// for the overlap rule and for the region commit registers.
void WindingCaveGenerator::claimPlannedTiles() {
    for (const auto& entry : plannedTiles) {
        plannedCells.insert(entry.first);
    }
}

void WindingCaveGenerator::commit() {
    applyPlannedChanges();
    // The id must be drawn before the cells are registered under it; a later commit replaces it.
    regionId = HexIdMaker::getInstance()->getUniqueId();
    addToRegionTracker(HexGeometry::expandAreaBorder(plannedCells));
}

// Taking the lowest level first puts the corridor's floor level with the room's. The storey must
// hold cells, as the first centroid cell is read directly.
HexCoord WindingCaveGenerator::corridorStartOf(const std::set<HexCoord>& secondStorey) {
    return *HexGeometry::getAreaCentroid(HexGeometry::getMinHeightArea(secondStorey)).begin();
}

HexCoord2d::HexDirection WindingCaveGenerator::directionOfAngle(double angle) {
    // Each direction spans 60 degrees: 7.0 gives 6.68, rounds to 7 and becomes 1. The remainder
    // keeps its sign, so -1.0 gives -1 and needs 6 added to become 5.
    const long rounded = std::lround(angle * 3.0 / PI) % 6;
    return static_cast<HexCoord2d::HexDirection>(rounded < 0 ? rounded + 6 : rounded);
}

void WindingCaveGenerator::populateEntrance(const HexCoord& position, bool useMovement, const std::string& biome) {
    HexThreatLevelCrawler::Params params;
    params.start = position;
    params.height = 1;
    params.stepHeight = 2;
    params.jumpHeight = 6;
    params.useJump = useMovement;
    params.useLadders = useMovement;
    params.useDoors = useMovement;
    params.maxPositions = ENTRANCE_CRAWL_CELLS;
    const HexThreatLevelCrawler::ThreatLevels threats = HexThreatLevelCrawler::calculateThreatLevels(world, params);
    std::vector<HexCoord> kept;
    for (const auto& [cell, level] : threats.levels) {
        // The crawl may reach beyond the cave; comparing with regionId, set by commit, keeps cells
        // of other regions out.
        if (regionTracker->getRegion(cell) == regionId && level > ENTRANCE_THREAT) {
            kept.push_back(cell);
        }
    }
    const uint64_t entranceId = HexIdMaker::getInstance()->getUniqueId();
    for (const HexCoord& cell : kept) {
        regionTracker->addToRegion(cell, entranceId);
    }
    const uint64_t biomeId = HexBiomeLibrary::getInstance()->getBiomeId(biome);
    HexRegionPopulator(world, regionTracker).populate(position, entranceId, biomeId, {}, {}, {});
}
