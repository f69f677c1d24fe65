// How a world without a saved game gets its terrain.
#pragma once

#include <cstdint>

enum HexTerrainType : int32_t {
    GENERATED_TERRAIN = 0, // noise terrain and regions; a failure of region generation makes world creation retry
    FLAT_TERRAIN = 1,      // the flat test terrain
    BLUEPRINT_TERRAIN = 2, // scaffolding terrain; the blueprint is loaded once the bus is open
};
