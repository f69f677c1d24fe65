/*
 * Sets what makes the deep caves differ from the shared cave machinery: the constructor hands the
 * base class one set of traits, and the two overrides register the set pieces and the end region.
 * Both overrides call the base version first and then append their own slots. Digging and placing
 * are left to the base class, which reads the slots.
 */
#include "terrain_generation/HexDeepCaveDungeonGenerator.h"

#include "terrain_generation/special_region_generators/AbandonedKitchenGenerator.h"
#include "terrain_generation/special_region_generators/AbandonedWorkshopGenerator.h"
#include "terrain_generation/special_region_generators/CollapsedAltarGenerator.h"
#include "terrain_generation/special_region_generators/LadderConnectionGenerator.h"
#include "terrain_generation/special_region_generators/OrcVillageGenerator.h"
#include "terrain_generation/special_region_generators/SmallDragonCaveGenerator.h"

#include <memory>

// With these traits a corridor start is 2 to 4 wide (2 plus two draws that add 0 or 1 each), and
// branches may narrow to 1. Cave rooms get a radius of 2 to 6 and a length of 1 to 6.
HexDeepCaveDungeonGenerator::HexDeepCaveDungeonGenerator(HexWorld* world, HexRegionTracker* regionTracker)
    : HexCaveFamilyGenerator(world, regionTracker,
                             {"deep_caves", "dungeon_temple_III_loot", 2, 1, 2, 1, true}) {}

void HexDeepCaveDungeonGenerator::initializeSpecialRegionGenerators() {
    HexCaveFamilyGenerator::initializeSpecialRegionGenerators();
    addSpecialRegionGenerator(std::make_unique<AbandonedWorkshopGenerator>(world, regionTracker), 100, 2);
    addSpecialRegionGenerator(std::make_unique<AbandonedKitchenGenerator>(world, regionTracker), 100, 2);
    addSpecialRegionGenerator(std::make_unique<CollapsedAltarGenerator>(world, regionTracker), 100, 1);
    addSpecialRegionGenerator(std::make_unique<SmallDragonCaveGenerator>(world, regionTracker), 100, 1);
    // All five weights are equal, so none is favoured by its weight; the maximum of -1 leaves this
    // one without a limit.
    addSpecialRegionGenerator(std::make_unique<LadderConnectionGenerator>(world, regionTracker), 100, -1);
}

void HexDeepCaveDungeonGenerator::initializeEndRegionGenerators() {
    HexCaveFamilyGenerator::initializeEndRegionGenerators();
    // Exactly one orc village, next to a cell of 90 % of the highest threat:
    // deep caves without one fail.
    addEndRegionGenerator(std::make_unique<OrcVillageGenerator>(world, regionTracker), ORC_VILLAGE_THREAT_PERCENTAGE,
                          1, 1);
}
