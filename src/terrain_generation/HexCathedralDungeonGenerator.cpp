/*
 * Runs a cathedral generator made for this one call and repackages its answer; the entrance is
 * read only after the dungeon has been generated.
 */
#include "terrain_generation/HexCathedralDungeonGenerator.h"

#include "cities/HexCathedralGenerator.h"

HexRegionGenerator::RegionOutputDef HexCathedralDungeonGenerator::generate(RegionInputDef input) {
    HexCathedralGenerator cathedral(world, regionTracker);
    RegionOutputDef output;
    output.exitAreas = cathedral.generateDungeon(input.exitAreas, input.minHeight);
    output.regionStart = cathedral.getRefEntrance();
    output.success = !output.exitAreas.empty();
    return output;
}
