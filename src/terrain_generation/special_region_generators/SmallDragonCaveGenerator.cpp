/*
 * Plans a two-storey room group with a shaft between the storeys and a winding corridor leading to
 * an end room, then makes the whole plan real at once. generate builds the rooms first, tests
 * them, claims their tiles and only then plans the corridor, whose start is derived from the
 * second room. Every refusal returns before commit, and population follows it because the
 * populator works on the finished region.
 */
#include "terrain_generation/special_region_generators/SmallDragonCaveGenerator.h"

#include "geometry/HexGeometry.h"
#include "random/HexRandom.h"
#include "terrain_generation/HexBiomeLibrary.h"
#include "terrain_generation/HexRegionPopulator.h"
#include "terrain_generation/HexRoomGenerator.h"

#include <numbers>

SpecialRegionGenerator::GenerationResult SmallDragonCaveGenerator::generate(GenerationInput input,
                                                                            const std::set<HexCoord>& forbidden) {
    clearPlan();
    // Drawn before the start search, so a refused search has still used one random number. Both
    // later calls take the same value, so the second room and the shaft agree on up or down.
    const bool upward = HexRandom::getUniformInt(0, 1) == 1;
    const std::optional<HexCoord> start = findStartPos(input.position, input.direction, forbidden, input.minHeight);
    if (!start) {
        return {};
    }
    const std::set<HexCoord> body = planRoomBody(*start, input.direction);
    const std::set<HexCoord> second = planSecondaryRoom(body, upward);
    const std::set<HexCoord> shaft = planRopeHole(body, upward);
    const std::set<HexCoord> area =
            HexGeometry::expandAreaBorder(HexGeometry::getUnion(HexGeometry::getUnion(body, second), shaft));
    // The room group may open into the calling cave: only the start search
    // and the corridor keep clear of its cells.
    if (!checkPlanValidity({}, input.minHeight)) {
        return {};
    }
    claimPlannedTiles();
    const HexCoord corridorStart = corridorStartOf(second);
    const double angle = HexRandom::getUniformDouble(0.0, 2 * std::numbers::pi);
    // A draw of 3 gives 13 segments; the range is 10 to 20.
    const int32_t segments = HexRandom::getUniformInt(0, 10) + 10;
    int32_t calls = 0;
    std::vector<HexCoord> newCells;
    std::vector<HexCoord> segmentCells;
    const auto [built, endRoom] = planWindingCorridor(corridorStart, angle, 0.0, segments, calls, forbidden, newCells,
                                                      segmentCells, input.minHeight);
    if (!built) {
        return {};
    }
    commit();
    const uint64_t biome = HexBiomeLibrary::getInstance()->getBiomeId("small_dragon_lair");
    // Taken only after built is confirmed, since the dereference needs a non-empty centroid set.
    const HexCoord endCentre = *HexGeometry::getAreaCentroid(endRoom).begin();
    HexRegionPopulator populator(world, regionTracker);
    populator.setUseJump(false);
    populator.setUseLadders(false);
    populator.setUseDoors(false);
    populator.populate(corridorStart, regionId, biome, area, {endCentre}, {{endCentre, 1.0}});
    populateEntrance(corridorStart, false, "small_dragon_lair_entrance");
    return {true, {}};
}

std::set<HexCoord> SmallDragonCaveGenerator::createFinalRoomShape(const HexCoord& end, double angle) const {
    // Each call draws again, so two calls for the same end may differ in size.
    const int32_t radius = HexRandom::getUniformInt(1, 2) + 3;
    return HexRoomGenerator::generateRoomShape(end, directionOfAngle(angle), radius, 1);
}
