/*
 * Configures the shared cave algorithm for the caves region: the constructor hands over the
 * traits, and the override registers the special regions that dead ends may open into.
 */
#include "terrain_generation/HexCaveDungeonGenerator.h"

#include "terrain_generation/special_region_generators/AbandonedBarracksGenerator.h"
#include "terrain_generation/special_region_generators/AbandonedKitchenGenerator.h"
#include "terrain_generation/special_region_generators/AbandonedWorkshopGenerator.h"
#include "terrain_generation/special_region_generators/LadderConnectionGenerator.h"
#include "terrain_generation/special_region_generators/SnakeLairGenerator.h"
#include "terrain_generation/special_region_generators/SpiderLairGenerator.h"

#include <memory>

HexCaveDungeonGenerator::HexCaveDungeonGenerator(HexWorld* world, HexRegionTracker* regionTracker)
    : HexCaveFamilyGenerator(world, regionTracker,
                             {"caves", "dungeon_temple_II_loot", 2, 1, 2, 1, true}) {}

void HexCaveDungeonGenerator::initializeSpecialRegionGenerators() {
    // The base version empties the slot list, so it has to run before the additions below.
    HexCaveFamilyGenerator::initializeSpecialRegionGenerators();
    addSpecialRegionGenerator(std::make_unique<AbandonedWorkshopGenerator>(world, regionTracker), 100, 2);
    addSpecialRegionGenerator(std::make_unique<AbandonedKitchenGenerator>(world, regionTracker), 100, 2);
    addSpecialRegionGenerator(std::make_unique<AbandonedBarracksGenerator>(world, regionTracker), 100, 2);
    addSpecialRegionGenerator(std::make_unique<SnakeLairGenerator>(world, regionTracker), 100, 2);
    addSpecialRegionGenerator(std::make_unique<SpiderLairGenerator>(world, regionTracker), 100, 1);
    // All six slots weigh the same. The maximum of -1 means no limit, so this one can still be
    // drawn when the five above have used up their placements.
    addSpecialRegionGenerator(std::make_unique<LadderConnectionGenerator>(world, regionTracker), 100, -1);
}
