// The second region of a generated world: the caves, dug below the exit
// areas of the start village and joined to the next region by a connection room; its
// cells go into the generation's region tracker and it is populated by
// biome and threat.
//
// This build carries no caves layout: generate answers as for a region
// that could not be dug (start (0,0,0), one empty exit area, no success).
#pragma once

#include "terrain_generation/HexRegionGenerator.h"

class HexRegionTracker;
class HexWorld;

class HexCaveDungeonGenerator : public HexRegionGenerator {
public:
    HexCaveDungeonGenerator(HexWorld* world, HexRegionTracker* regionTracker)
        : world(world), regionTracker(regionTracker) {}

    RegionOutputDef generate(RegionInputDef input) override;

private:
    HexWorld* world;                 // not owned
    HexRegionTracker* regionTracker; // not owned
};
