/*
 * Plans a straight passage, a long winding corridor and a triangular end room, and writes them
 * only once the whole plan has succeeded. generate clears the old plan, finds a start cell and
 * threads the same two cell lists through the passage and the corridor. The overrides supply the
 * shape, tiles and start probe of this lair. Planned tiles and claimed cells gather in
 * plannedTiles and plannedCells until commit, after which the region and its entrance are
 * populated.
 */
#include "terrain_generation/special_region_generators/SnakeLairGenerator.h"

#include "geometry/HexGeometry.h"
#include "random/HexRandom.h"
#include "terrain/HexTileLibrary.h"
#include "terrain_generation/HexBiomeLibrary.h"
#include "terrain_generation/HexRegionPopulator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double PI = std::numbers::pi;
constexpr int32_t TRIANGLE_STEPS = 10;

// The cell at the world-unit offset along the angle from the cell, at its level.
HexCoord alongAngle(const HexCoord& from, double length, double angle) {
    // Only q and r of the offset are used; the level comes from the origin cell, so the result
    // stays on its storey.
    const HexCoord offset = HexCoord::fromXYZ(
            {static_cast<float>(length * std::cos(angle)), static_cast<float>(length * std::sin(angle)), 0.0f});
    return HexCoord(from.q + offset.q, from.r + offset.r, from.z);
}

} // namespace

SpecialRegionGenerator::GenerationResult SnakeLairGenerator::generate(GenerationInput input,
                                                                      const std::set<HexCoord>& forbidden) {
    clearPlan();
    const std::optional<HexCoord> start = findStartPos(input.position, input.direction, forbidden, input.minHeight);
    if (!start) {
        return {};
    }
    std::vector<HexCoord> newCells;
    std::vector<HexCoord> segmentCells;
    // Planned before the corridor, so that newCells and segmentCells have already been through the
    // passage when the winding part begins.
    if (!planInitialSegment(input.position, *start, newCells, segmentCells, input.minHeight)) {
        return {};
    }
    // Neighbouring directions lie 60 degrees apart, so direction 2 gives 2 * PI / 3, or 120
    // degrees.
    const double angle = static_cast<int32_t>(input.direction) * PI / 3;
    // Draws of 2, 5, 9 and 6 give 42 segments. Summing four draws makes lengths near the middle,
    // 44, more likely than the extremes 28 and 60.
    int32_t segments = 20;
    for (int32_t i = 0; i < 4; ++i) {
        segments += HexRandom::getUniformInt(2, 10);
    }
    int32_t calls = 0;
    if (!buildWindingCorridor(*start, angle, 0.0, segments, calls, forbidden, newCells, segmentCells,
                              input.minHeight)) {
        return {};
    }
    commit();
    const uint64_t biome = HexBiomeLibrary::getInstance()->getBiomeId("snake_lair");
    HexRegionPopulator(world, regionTracker).populate(*start, regionId, biome, {}, {}, {});
    // Starts from the calling cave's side of the passage, whereas the main population starts from
    // the far end of it.
    populateEntrance(input.position, true, "snake_lair_entrance");
    return {true, {}};
}

bool SnakeLairGenerator::planInitialSegment(const HexCoord& from, const HexCoord& to, std::vector<HexCoord>& newCells,
                                            std::vector<HexCoord>& segmentCells, int32_t minHeight) {
    // Without a gap there is nothing to dig, and the distance of zero would make the divisor below
    // zero.
    if (from == to) {
        return true;
    }
    // Two intervals per cell of distance: a distance of 3 gives a divisor of 6 and a count of 7,
    // the extra one covering the end point.
    const int32_t divisor = 2 * from.getDistance2d(to);
    const std::set<HexCoord> passage = sweep(from, to, divisor + 1, divisor, corridorRadius, height);
    // The test covers the passage with its surrounding cells, while only the passage itself is
    // planned below.
    if (!checkSortedShapeIntersections(HexGeometry::expandedAreaCells(passage), {}, minHeight)) {
        return false;
    }
    planCorridorSegment(passage, newCells, segmentCells);
    return true;
}

bool SnakeLairGenerator::buildWindingCorridor(const HexCoord& from, double angle, double lastTurn,
                                              int32_t segmentsLeft, int32_t& calls,
                                              const std::set<HexCoord>& forbidden, std::vector<HexCoord>& newCells,
                                              std::vector<HexCoord>& segmentCells, int32_t minHeight) {
    // The end room in the second half of the pair is dropped, because generate here needs only the
    // success flag.
    return planWindingCorridor(from, angle, lastTurn, segmentsLeft, calls, forbidden, newCells, segmentCells,
                               minHeight)
            .first;
}

std::set<HexCoord> SnakeLairGenerator::createFinalRoomShape(const HexCoord& end, double angle) const {
    const double r = roomRadius;
    // With a radius of 3, the apex lies 6 units ahead of the end and the base corners 3 units to
    // either side, so the base runs through the corridor's end and the room opens straight from
    // it.
    const HexCoord apex = alongAngle(end, 2 * r, angle);
    const HexCoord left = alongAngle(end, r, angle + PI / 2);
    const HexCoord right = alongAngle(end, r, angle - PI / 2);
    std::set<HexCoord> room;
    for (int32_t i = 0; i <= height; ++i) {
        const int32_t z = end.z + i;
        // g slides a point along the base from left to right, and h below runs from the apex to
        // that point. That makes 11 by 11 samples per level; at h = 0 they all fall on the apex,
        // and the set absorbs such repeats.
        for (int32_t u = 0; u <= TRIANGLE_STEPS; ++u) {
            const double g = u * 0.1;
            const HexCoord base = HexCoord::fromFractionalCoord((1 - g) * left.q + g * right.q,
                                                                (1 - g) * left.r + g * right.r, z);
            for (int32_t v = 0; v <= TRIANGLE_STEPS; ++v) {
                const double h = v * 0.1;
                const HexCoord point = HexCoord::fromFractionalCoord((1 - h) * apex.q + h * base.q,
                                                                     (1 - h) * apex.r + h * base.r, z);
                // Each sample is widened to a disc of the corridor's radius, which helps close
                // gaps between samples and pushes the outline beyond the bare triangle.
                for (const HexCoord2d& column : HexCoord2d::generateAreaCoords(corridorRadius, HexCoord2d(point))) {
                    room.insert(HexCoord(column.q, column.r, z));
                }
            }
        }
    }
    return room;
}

void SnakeLairGenerator::planRoom(const std::set<HexCoord>& room) {
    const uint64_t dirt = HexTileLibrary::getInstance()->getTileId("dirt");
    const uint64_t air = HexTileLibrary::getInstance()->getAirTileId();
    // Starts at 64 so that any cell below that level lowers it; the minimum must be known before
    // the second loop can tell floor from air.
    int32_t z0 = 64;
    for (const HexCoord& cell : room) {
        z0 = std::min(z0, cell.z);
    }
    for (const HexCoord& cell : room) {
        plannedTiles[cell] = cell.z == z0 ? dirt : air;
    }
    // plannedCells receives the room and its ring, but plannedTiles only the room, so the
    // surrounding cells are claimed without being given a tile here.
    const std::set<HexCoord> claimed = HexGeometry::expandAreaBorder(room);
    plannedCells.insert(claimed.begin(), claimed.end());
}

std::set<HexCoord> SnakeLairGenerator::startProbe(const HexCoord& candidate) const {
    // Probes the corridor's full width plus a border instead of the single cell, so a candidate is
    // judged by the space a corridor needs there.
    const std::vector<HexCoord> disc = HexCoord::generateAreaCoords(corridorRadius, candidate);
    return HexGeometry::expandAreaBorder(std::set<HexCoord>(disc.begin(), disc.end()));
}
