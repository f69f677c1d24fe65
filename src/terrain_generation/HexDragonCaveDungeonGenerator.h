// The fifth and deepest region of a generated world: the dragon caves, dug
// below the exit areas of the cathedral like the caves, but without set
// pieces, with wider corridors (2 to 6, branches at least 2) and larger cave
// rooms (radius 2 to 8, length 1 to 9). It still builds a connection room,
// with the loot "dungeon_temple_IV_loot", and fails without one; the region
// is populated with the biome "dragon_caves".
#pragma once

#include "terrain_generation/HexCaveFamilyGenerator.h"

class HexDragonCaveDungeonGenerator : public HexCaveFamilyGenerator {
public:
    HexDragonCaveDungeonGenerator(HexWorld* world, HexRegionTracker* regionTracker);
};
