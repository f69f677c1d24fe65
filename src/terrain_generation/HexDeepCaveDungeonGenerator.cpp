#include "terrain_generation/HexDeepCaveDungeonGenerator.h"

HexRegionGenerator::RegionOutputDef HexDeepCaveDungeonGenerator::generate(RegionInputDef /*input*/) {
    (void)world;
    (void)regionTracker;
    RegionOutputDef output;
    output.exitAreas.emplace_back();
    return output;
}
