#include "terrain_generation/HexDragonCaveDungeonGenerator.h"

HexRegionGenerator::RegionOutputDef HexDragonCaveDungeonGenerator::generate(RegionInputDef /*input*/) {
    (void)world;
    (void)regionTracker;
    RegionOutputDef output;
    output.exitAreas.emplace_back();
    return output;
}
