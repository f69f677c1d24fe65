// The third region of a generated world: the deep caves, dug below the exit
// areas of the caves like the caves themselves, with their own set pieces
// (abandoned workshops and kitchens, a collapsed altar, a small dragon cave,
// ladder connections) and an orc village placed at their far end, without
// which the region fails. The connection room to the next region carries the
// loot "dungeon_temple_III_loot"; the region is populated with the biome
// "deep_caves".
#pragma once

#include "terrain_generation/HexCaveFamilyGenerator.h"

class HexDeepCaveDungeonGenerator : public HexCaveFamilyGenerator {
public:
    static constexpr double ORC_VILLAGE_THREAT_PERCENTAGE = 90.0;

    HexDeepCaveDungeonGenerator(HexWorld* world, HexRegionTracker* regionTracker);

    void initializeSpecialRegionGenerators() override;
    void initializeEndRegionGenerators() override;
};
