// The small dragon cave of the deep caves: a two-storey room group opening
// from the calling cave, joined by a rope hole; from the middle of the second
// storey a corridor of 10 to 20 winding segments leads to a disc room of
// radius 4 or 5 whose centre always holds a spawner. The cave is one region
// of the biome "small_dragon_lair", the part near the corridor's start one of
// "small_dragon_lair_entrance". A dead end: the exit area is always empty.
#pragma once

#include "terrain_generation/special_region_generators/WindingCaveGenerator.h"

class SmallDragonCaveGenerator : public WindingCaveGenerator {
public:
    SmallDragonCaveGenerator(HexWorld* world, HexRegionTracker* regionTracker)
        : WindingCaveGenerator(world, regionTracker, 2, 2, 4) {}

    GenerationResult generate(GenerationInput input, const std::set<HexCoord>& forbidden) override;
    // A disc of radius 4 or 5 (one draw) around the corridor's end.
    std::set<HexCoord> createFinalRoomShape(const HexCoord& end, double angle) const override;
};
