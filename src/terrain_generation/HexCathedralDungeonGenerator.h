// The fourth region of a generated world: the cathedral and its catacombs,
// built by the cathedral generator below the deep caves' exit areas.
#pragma once

#include "terrain_generation/HexRegionGenerator.h"

class HexRegionTracker;
class HexWorld;

class HexCathedralDungeonGenerator : public HexRegionGenerator {
public:
    HexCathedralDungeonGenerator(HexWorld* world, HexRegionTracker* regionTracker)
        : world(world), regionTracker(regionTracker) {}

    // Succeeds exactly when the catacombs return exit areas.
    RegionOutputDef generate(RegionInputDef input) override;

private:
    HexWorld* world;                 // not owned
    HexRegionTracker* regionTracker; // not owned
};
