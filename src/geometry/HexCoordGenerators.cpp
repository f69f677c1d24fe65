// The shape generators of HexCoord2d and HexCoord. World generators, area
// abilities and path finding draw the i-th element of these lists or stop at
// the first match, so the order in which coordinates come out must never
// change: it decides what a given seed builds.
#include "geometry/HexCoord.h"

namespace {

using Direction = HexCoord2d::HexDirection;

HexCoord2d step(int32_t direction) {
    return HexCoord2d::HexCoord2dFromDirection(static_cast<Direction>(direction));
}

// Appends `count` columns walking from `current` in a direction; leaves
// `current` one step past the last column appended.
void walk(std::vector<HexCoord2d>& out, HexCoord2d& current, int32_t count, int32_t direction) {
    HexCoord2d unit = step(direction);
    for (int32_t i = 0; i < count; ++i) {
        out.push_back(current);
        current = current + unit;
    }
}

// Appends the ring of a positive radius: from the corner in direction 4, one
// side per direction 0..5, ending one step before the start.
void appendRing(std::vector<HexCoord2d>& out, int32_t radius, const HexCoord2d& centre) {
    HexCoord2d current = centre + step(4) * radius;
    for (Direction d : HexCoord2d::DIRECTIONS) walk(out, current, radius, d);
}

std::size_t hexagonSize(int32_t radius) {
    if (radius <= 0) return 1;
    uint64_t r = static_cast<uint64_t>(radius);
    return static_cast<std::size_t>(1 + 3 * r * (r + 1));
}

} // namespace

std::vector<HexCoord2d> HexCoord2d::generateRingCoords(int32_t radius, const HexCoord2d& centre) {
    std::vector<HexCoord2d> result;
    if (radius <= 0) {
        result.push_back(centre);
        return result;
    }
    result.reserve(6 * static_cast<std::size_t>(radius));
    appendRing(result, radius, centre);
    return result;
}

std::vector<HexCoord2d> HexCoord2d::generateAreaCoords(int32_t radius, const HexCoord2d& centre) {
    std::vector<HexCoord2d> result;
    result.reserve(hexagonSize(radius));
    result.push_back(centre);
    for (int32_t ring = 1; ring <= radius; ++ring) appendRing(result, ring, centre);
    return result;
}

std::vector<HexCoord> HexCoord::generateAreaCoords(int32_t radius, const HexCoord& centre) {
    std::vector<HexCoord2d> columns = HexCoord2d::generateAreaCoords(radius, HexCoord2d(centre));
    std::vector<HexCoord> result;
    result.reserve(columns.size());
    for (const HexCoord2d& column : columns) result.emplace_back(column.q, column.r, centre.z);
    return result;
}

std::vector<HexCoord2d> HexCoord2d::generateEdgeCoords(int32_t radius, HexDirection direction,
                                                       const HexCoord2d& centre) {
    const int32_t d = static_cast<int32_t>(direction);
    std::vector<HexCoord2d> result;
    if (radius > 0) result.reserve(2 * static_cast<std::size_t>(radius) + 1);
    // From the corner at d + 1 along the side to the corner at d, then along
    // the next side to the corner at d - 1, which is appended last.
    HexCoord2d current = centre + step((d + 1) % 6) * radius;
    walk(result, current, radius, (d + 5) % 6);
    walk(result, current, radius, (d + 4) % 6);
    result.push_back(current);
    return result;
}

std::vector<HexCoord2d> HexCoord2d::generateRectangle(int32_t length, int32_t width, HexDirection direction,
                                                      const HexCoord2d& centre) {
    const int32_t halfLength = length / 2;
    const int32_t halfWidth = width / 2;
    std::vector<HexCoord2d> result;
    if (halfLength < 0 || halfWidth < 0) return result;
    result.reserve((2 * static_cast<std::size_t>(halfLength) + 1) * (2 * static_cast<std::size_t>(halfWidth) + 1));
    // Built along direction 2 (rows advance by (0, 1), columns zigzag across),
    // then turned so that the rows run along the requested direction.
    const int32_t turns = (8 - static_cast<int32_t>(direction)) % 6;
    for (int32_t i = -halfLength; i <= halfLength; ++i) {
        for (int32_t j = -halfWidth; j <= halfWidth; ++j) {
            HexCoord2d offset(j, i - (j >> 1));
            result.push_back(centre + offset.getRotation(turns));
        }
    }
    return result;
}

std::vector<HexCoord> HexCoord::generateVolumeCoords(int32_t radius, int32_t heightRange, const HexCoord& centre) {
    std::vector<HexCoord> result;
    if (radius < 0 || heightRange < 0) return result;
    result.reserve(hexagonSize(radius) * (2 * static_cast<std::size_t>(heightRange) + 1));
    for (int32_t i = -radius; i <= radius; ++i) {
        for (int32_t j = -radius; j <= radius; ++j) {
            if (HexCoord2d(i, j).getModule() > radius) continue;
            for (int32_t k = -heightRange; k <= heightRange; ++k)
                result.emplace_back(centre.q + i, centre.r + j, centre.z + k);
        }
    }
    return result;
}
