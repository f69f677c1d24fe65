// The first region of a generated world: the start village on the surface,
// built by the human city generator. Its exit areas are where the caves
// attach.
#pragma once

#include "terrain_generation/HexRegionGenerator.h"

class HexRegionTracker;
class HexWorld;

class HexStartVillageGenerator : public HexRegionGenerator {
public:
    HexStartVillageGenerator(HexWorld* world, HexRegionTracker* regionTracker)
        : world(world), regionTracker(regionTracker) {}

    // Ignores its input; the city's location and exit areas are returned
    // whether or not the city succeeded.
    RegionOutputDef generate(RegionInputDef input) override;

private:
    HexWorld* world;                 // not owned
    HexRegionTracker* regionTracker; // not owned
};
