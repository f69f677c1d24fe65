#include "terrain_generation/HexCaveDungeonGenerator.h"

HexCaveDungeonGenerator::HexCaveDungeonGenerator(HexWorld* world, HexRegionTracker* regionTracker)
    : HexCaveFamilyGenerator(world, regionTracker,
                             {"caves", "dungeon_temple_II_loot", 2, 1, 2, 1, true}) {}

void HexCaveDungeonGenerator::initializeSpecialRegionGenerators() {
    HexCaveFamilyGenerator::initializeSpecialRegionGenerators();
    // The set pieces' generators are not part of this build: their slots keep
    // their weights and limits, and a dead end that draws one finds no room
    // for it. In order: abandoned workshop, abandoned kitchen, abandoned
    // barracks, snake lair, spider lair, ladder connection.
    addSpecialRegionGenerator(nullptr, 100, 2);
    addSpecialRegionGenerator(nullptr, 100, 2);
    addSpecialRegionGenerator(nullptr, 100, 2);
    addSpecialRegionGenerator(nullptr, 100, 2);
    addSpecialRegionGenerator(nullptr, 100, 1);
    addSpecialRegionGenerator(nullptr, 100, -1);
}
