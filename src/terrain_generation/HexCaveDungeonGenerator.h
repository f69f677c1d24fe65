// The second region of a generated world: the caves, dug below the exit
// areas of the start village and joined to the next region by a connection
// room with the loot "dungeon_temple_II_loot"; populated with the biome
// "caves". Its dead ends may open into abandoned workshops, kitchens and
// barracks, snake and spider lairs and ladder connections.
#pragma once

#include "terrain_generation/HexCaveFamilyGenerator.h"

class HexCaveDungeonGenerator : public HexCaveFamilyGenerator {
public:
    HexCaveDungeonGenerator(HexWorld* world, HexRegionTracker* regionTracker);

    void initializeSpecialRegionGenerators() override;
};
