// The spider lair of the caves: the two-storey room group of the small
// dragon cave, a corridor of 10 to 30 winding segments from the second storey
// to a disc room of radius 3 or 4, and two to four further winding corridors
// branching out of that room, each ending in a room of its own. One region of
// the biome "spider_lair"; no entrance region. A dead end: the exit area is
// always empty.
#pragma once

#include "terrain_generation/special_region_generators/WindingCaveGenerator.h"

class SpiderLairGenerator : public WindingCaveGenerator {
public:
    SpiderLairGenerator(HexWorld* world, HexRegionTracker* regionTracker)
        : WindingCaveGenerator(world, regionTracker, 2, 2, 4) {}

    GenerationResult generate(GenerationInput input, const std::set<HexCoord>& forbidden) override;
    // A disc of radius 3 or 4 (one draw) around the corridor's end.
    std::set<HexCoord> createFinalRoomShape(const HexCoord& end, double angle) const override;
    // The branches from the end room: each that can start and be completed
    // stays in the plan; one that fails has taken itself back out.
    void planExtraCorridors(const std::set<HexCoord>& endRoom, const std::set<HexCoord>& forbidden,
                            int32_t minHeight);
};
