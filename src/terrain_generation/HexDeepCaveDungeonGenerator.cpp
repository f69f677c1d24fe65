#include "terrain_generation/HexDeepCaveDungeonGenerator.h"

HexDeepCaveDungeonGenerator::HexDeepCaveDungeonGenerator(HexWorld* world, HexRegionTracker* regionTracker)
    : HexCaveFamilyGenerator(world, regionTracker,
                             {"deep_caves", "dungeon_temple_III_loot", 2, 1, 2, 1, true}) {}

void HexDeepCaveDungeonGenerator::initializeSpecialRegionGenerators() {
    HexCaveFamilyGenerator::initializeSpecialRegionGenerators();
    // The set pieces' generators are not part of this build: their slots keep
    // their weights and limits, and a dead end that draws one finds no room
    // for it. In order: abandoned workshop, abandoned kitchen, collapsed
    // altar, small dragon cave, ladder connection.
    addSpecialRegionGenerator(nullptr, 100, 2);
    addSpecialRegionGenerator(nullptr, 100, 2);
    addSpecialRegionGenerator(nullptr, 100, 1);
    addSpecialRegionGenerator(nullptr, 100, 1);
    addSpecialRegionGenerator(nullptr, 100, -1);
}

void HexDeepCaveDungeonGenerator::initializeEndRegionGenerators() {
    HexCaveFamilyGenerator::initializeEndRegionGenerators();
    // The orc village, exactly one, next to a cell of 90 % of the highest
    // threat: addEndRegionGenerator(village, ORC_VILLAGE_THREAT_PERCENTAGE, 1, 1).
    // Its generator is not part of this build. A slot that could never be
    // filled would fail every deep cave and so every world, so until the
    // village exists the deep caves place no end region.
}
