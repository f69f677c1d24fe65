/*
 * Supplies the base class with the dragon caves' traits; the final false disables set-piece rooms.
 */
#include "terrain_generation/HexDragonCaveDungeonGenerator.h"

HexDragonCaveDungeonGenerator::HexDragonCaveDungeonGenerator(HexWorld* world, HexRegionTracker* regionTracker)
    : HexCaveFamilyGenerator(world, regionTracker,
                             {"dragon_caves", "dungeon_temple_IV_loot", 4, 2, 3, 2, false}) {}
