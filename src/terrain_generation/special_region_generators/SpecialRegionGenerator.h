// The abstract set piece that the caves open beside one of their rooms (an
// abandoned room, a lair, a ladder connection, an altar, a small dragon cave)
// or place at their far end (an orc village). A generator either builds its
// whole set piece, registers it as a region of its own in the shared region
// tracker and answers success, or writes nothing and answers failure with an
// empty exit area: every test that can fail runs before its first write.
//
// The cave generators own their set-piece generators, one owning pointer per
// slot, and destroy them through this base. Main thread only, during world
// generation.
#pragma once

#include "geometry/HexCoord.h"

#include <cstdint>
#include <set>

class HexRegionTracker;
class HexWorld;

class SpecialRegionGenerator {
public:
    struct GenerationInput {
        HexCoord position; // where the start-cell search begins: one column beyond the caller's room
        HexCoord2d::HexDirection direction = HexCoord2d::HexDirection(0); // the way the set piece extends
        int32_t minHeight = 0; // no cell of the set piece may lie below this level
    };
    struct GenerationResult {
        bool success = false;
        std::set<HexCoord> exitArea; // cells from which the caller grows new corridors; empty for a dead end
    };

    SpecialRegionGenerator(HexWorld* world, HexRegionTracker* regionTracker)
        : world(world), regionTracker(regionTracker) {}
    virtual ~SpecialRegionGenerator() = default;

    // forbidden: every cell the caller has carved so far; the set piece may
    // touch it only where it joins the cave.
    virtual GenerationResult generate(GenerationInput input, const std::set<HexCoord>& forbidden) = 0;

protected:
    HexWorld* world;                 // not owned
    HexRegionTracker* regionTracker; // not owned
};
