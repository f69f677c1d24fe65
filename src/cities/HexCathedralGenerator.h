// The cathedral region of a generated world: catacombs dug below the exit
// areas of the region before, with the connection to the dragon caves; its
// cells go into the generation's region tracker.
//
// This build carries no catacomb layout: generateDungeon returns no exit
// area, which fails the region as an unbuildable one.
#pragma once

#include "geometry/HexCoord.h"

#include <cstdint>
#include <set>
#include <vector>

class HexRegionTracker;
class HexWorld;

class HexCathedralGenerator {
public:
    HexCathedralGenerator(HexWorld* world, HexRegionTracker* regionTracker)
        : world(world), regionTracker(regionTracker) {}
    virtual ~HexCathedralGenerator() = default;

    // The cathedral's exit areas for the next region; empty on failure.
    // An area holding a cell below minHeight counts as out of bounds.
    std::vector<std::set<HexCoord>> generateDungeon(std::vector<std::set<HexCoord>> exitAreas, int32_t minHeight);
    HexCoord getRefEntrance() const { return refEntrance; }

private:
    HexWorld* world;                 // not owned
    HexRegionTracker* regionTracker; // not owned
    HexCoord refEntrance;            // the catacombs' reference entrance
};
