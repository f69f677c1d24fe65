#include "terrain_generation/HexCaveDungeonGenerator.h"

HexRegionGenerator::RegionOutputDef HexCaveDungeonGenerator::generate(RegionInputDef /*input*/) {
    (void)world;
    (void)regionTracker;
    RegionOutputDef output;
    output.exitAreas.emplace_back();
    return output;
}
