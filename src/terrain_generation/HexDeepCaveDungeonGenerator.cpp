#include "terrain_generation/HexDeepCaveDungeonGenerator.h"

#include "terrain_generation/special_region_generators/AbandonedKitchenGenerator.h"
#include "terrain_generation/special_region_generators/AbandonedWorkshopGenerator.h"
#include "terrain_generation/special_region_generators/CollapsedAltarGenerator.h"
#include "terrain_generation/special_region_generators/LadderConnectionGenerator.h"
#include "terrain_generation/special_region_generators/SmallDragonCaveGenerator.h"

#include <memory>

HexDeepCaveDungeonGenerator::HexDeepCaveDungeonGenerator(HexWorld* world, HexRegionTracker* regionTracker)
    : HexCaveFamilyGenerator(world, regionTracker,
                             {"deep_caves", "dungeon_temple_III_loot", 2, 1, 2, 1, true}) {}

void HexDeepCaveDungeonGenerator::initializeSpecialRegionGenerators() {
    HexCaveFamilyGenerator::initializeSpecialRegionGenerators();
    addSpecialRegionGenerator(std::make_unique<AbandonedWorkshopGenerator>(world, regionTracker), 100, 2);
    addSpecialRegionGenerator(std::make_unique<AbandonedKitchenGenerator>(world, regionTracker), 100, 2);
    addSpecialRegionGenerator(std::make_unique<CollapsedAltarGenerator>(world, regionTracker), 100, 1);
    addSpecialRegionGenerator(std::make_unique<SmallDragonCaveGenerator>(world, regionTracker), 100, 1);
    addSpecialRegionGenerator(std::make_unique<LadderConnectionGenerator>(world, regionTracker), 100, -1);
}

void HexDeepCaveDungeonGenerator::initializeEndRegionGenerators() {
    HexCaveFamilyGenerator::initializeEndRegionGenerators();
    // The orc village, exactly one, next to a cell of 90 % of the highest
    // threat: addEndRegionGenerator(village, ORC_VILLAGE_THREAT_PERCENTAGE, 1, 1).
    // Its generator is not part of this build. A slot that could never be
    // filled would fail every deep cave and so every world, so until the
    // village exists the deep caves place no end region.
}
