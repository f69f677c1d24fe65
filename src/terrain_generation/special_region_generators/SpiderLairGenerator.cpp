/*
 * Plans a whole lair in memory and writes it to the world only once its required parts fit: two
 * stacked rooms joined by a shaft, then a winding corridor with an end room. generate runs the
 * inherited planning steps in a fixed order, all adding to the same plan, and returns an empty
 * result as soon as a required step fails. Side corridors come last before the commit and may fail
 * one by one without refusing the lair.
 */
#include "terrain_generation/special_region_generators/SpiderLairGenerator.h"

#include "geometry/HexGeometry.h"
#include "random/HexRandom.h"
#include "terrain_generation/HexBiomeLibrary.h"
#include "terrain_generation/HexRegionPopulator.h"
#include "terrain_generation/HexRoomGenerator.h"

#include <array>
#include <numbers>
#include <numeric>

namespace {
constexpr double TWO_PI = 2 * std::numbers::pi;
}

SpecialRegionGenerator::GenerationResult SpiderLairGenerator::generate(GenerationInput input,
                                                                       const std::set<HexCoord>& forbidden) {
    // The plan lives in members, so what an earlier or refused run left behind must go before new
    // shapes are tested against it.
    clearPlan();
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
    if (!checkPlanValidity({}, input.minHeight)) {
        return {};
    }
    // This has to follow the validity check: claimed earlier, the rooms' own air would count there
    // as overlap with the plan.
    claimPlannedTiles();
    const HexCoord corridorStart = corridorStartOf(second);
    const double angle = HexRandom::getUniformDouble(0.0, TWO_PI);
    // Two draws of 0 to 10 on top of 10 favour the middle: 11 of the 121 pairs give 20, just one
    // gives 30.
    int32_t segments = HexRandom::getUniformInt(0, 10) + 10;
    segments += HexRandom::getUniformInt(0, 10);
    int32_t calls = 0;
    std::vector<HexCoord> newCells;
    std::vector<HexCoord> segmentCells;
    const auto [built, endRoom] = planWindingCorridor(corridorStart, angle, 0.0, segments, calls, forbidden, newCells,
                                                      segmentCells, input.minHeight);
    if (!built) {
        return {};
    }
    planExtraCorridors(endRoom, forbidden, input.minHeight);
    commit();
    const uint64_t biome = HexBiomeLibrary::getInstance()->getBiomeId("spider_lair");
    // regionId is set by commit, so populating cannot come earlier.
    HexRegionPopulator(world, regionTracker).populate(corridorStart, regionId, biome, area, {}, {});
    return {true, {}};
}

std::set<HexCoord> SpiderLairGenerator::createFinalRoomShape(const HexCoord& end, double angle) const {
    const int32_t radius = HexRandom::getUniformInt(1, 2) + 2;
    return HexRoomGenerator::generateRoomShape(end, directionOfAngle(angle), radius, 1);
}

void SpiderLairGenerator::planExtraCorridors(const std::set<HexCoord>& endRoom, const std::set<HexCoord>& forbidden,
                                             int32_t minHeight) {
    const int32_t count = HexRandom::getUniformInt(2, 4);
    const std::set<HexCoord> core = HexGeometry::getAreaCentroid(endRoom);
    const HexCoord centre = HexRandom::randFromSet(core.empty() ? endRoom : core);
    std::array<int32_t, 6> directions{};
    std::iota(directions.begin(), directions.end(), 0);
    HexRandom::shuffle(directions.begin(), directions.end());
    // The shuffled directions differ between branches; one without a start is dropped, not
    // replaced.
    for (int32_t i = 0; i < count; ++i) {
        const auto direction = static_cast<HexCoord2d::HexDirection>(directions[static_cast<std::size_t>(i)]);
        // The probe is one cell, and a claimed cell fails it (overlap 1 > 1 / 2 = 0), so a branch
        // starts on the first usable cell beyond those already claimed.
        const std::optional<HexCoord> start = findStartPos(centre, direction, forbidden, minHeight);
        if (!start) {
            continue;
        }
        const double angle = HexRandom::getUniformDouble(0.0, TWO_PI);
        int32_t segments = HexRandom::getUniformInt(0, 10) + 10;
        segments += HexRandom::getUniformInt(0, 10);
        int32_t calls = 0;
        std::vector<HexCoord> newCells;
        std::vector<HexCoord> segmentCells;
        planWindingCorridor(*start, angle, 0.0, segments, calls, forbidden, newCells, segmentCells, minHeight);
    }
}
