#include "geometry/HexProjectileTravel.h"

#include <cmath>

int32_t HexProjectileTravel::getTravelDistance(const HexCoord& from, const HexCoord& to) {
    // 64-bit so that far-apart tiles cannot overflow the squares.
    int64_t columns = from.getDistance2d(to);
    int64_t height = static_cast<int64_t>(from.z) - static_cast<int64_t>(to.z);
    int64_t squared = columns * columns + height * height;
    int64_t root = static_cast<int64_t>(std::sqrt(static_cast<double>(squared)));
    // Correct the floating-point root to the exact truncated one.
    while (root > 0 && root * root > squared) --root;
    while ((root + 1) * (root + 1) <= squared) ++root;
    return root < 1 ? 1 : static_cast<int32_t>(root);
}
