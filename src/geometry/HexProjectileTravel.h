// The distance a thrown or shot projectile travels between two tiles, used by
// abilities and combat to time flights.
#pragma once

#include "geometry/HexCoord.h"

#include <cstdint>

class HexProjectileTravel {
public:
    // The integer square root of (column distance² + height difference²),
    // at least 1.
    static int32_t getTravelDistance(const HexCoord& from, const HexCoord& to);
};
