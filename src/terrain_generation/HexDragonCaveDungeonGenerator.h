// The fifth and deepest region of a generated world: the dragon caves, dug
// below the exit areas of the cathedral; its cells go into the generation's
// region tracker and it is populated by biome and threat.
//
// This build carries no dragon caves layout: generate answers as for a region
// that could not be dug (start (0,0,0), one empty exit area, no success).
#pragma once

#include "terrain_generation/HexRegionGenerator.h"

class HexRegionTracker;
class HexWorld;

class HexDragonCaveDungeonGenerator : public HexRegionGenerator {
public:
    HexDragonCaveDungeonGenerator(HexWorld* world, HexRegionTracker* regionTracker)
        : world(world), regionTracker(regionTracker) {}

    RegionOutputDef generate(RegionInputDef input) override;

private:
    HexWorld* world;                 // not owned
    HexRegionTracker* regionTracker; // not owned
};
