// The abstract generator of one region of a generated world: it takes the
// exit areas of the region built before it and a lowest height, writes its
// tiles, items and spawners into the world, registers its cells in the
// generation's region tracker, and returns its start, its own exit areas
// (where the next region attaches) and whether it succeeded. The regions
// generator runs five of them in a fixed order.
#pragma once

#include "geometry/HexCoord.h"

#include <cstdint>
#include <set>
#include <vector>

class HexRegionGenerator {
public:
    struct RegionInputDef {
        std::vector<std::set<HexCoord>> exitAreas; // the previous region's exit areas, in its order
        int32_t minHeight = 0; // an area holding a cell below this level is out of bounds
    };
    struct RegionOutputDef {
        HexCoord regionStart;                      // the region's reference start position
        std::vector<std::set<HexCoord>> exitAreas; // handed on to the next region
        bool success = false;
    };

    virtual ~HexRegionGenerator() = default;
    virtual RegionOutputDef generate(RegionInputDef input) = 0;
};
