/*
 * Builds flat room shapes by moving a centre along a line and merging the disc around each stop
 * into one set, so overlapping cells appear once. One overload steps whole columns, the other
 * follows an angle through fractional coordinates.
 */
#include "terrain_generation/HexRoomGenerator.h"

#include "terrain/HexTerrain.h"

#include <cmath>

namespace HexRoomGenerator {

std::set<HexCoord> generateRoomShape(const HexCoord& start, HexCoord2d::HexDirection direction, int radius,
                                     int length) {
    std::set<HexCoord> shape;
    const HexCoord2d step = HexCoord2d::HexCoord2dFromDirection(direction);
    for (int i = 0; i < length; ++i) {
        // A length of 3 puts centres at the start and at one and two columns from it.
        const HexCoord2d centre = HexCoord2d(start) + step * i;
        for (const HexCoord2d& column : HexCoord2d::generateAreaCoords(radius, centre)) {
            shape.insert(HexCoord(column.q, column.r, start.z));
        }
    }
    return shape;
}

std::set<HexCoord> generateRoomShape(const HexCoord& start, double angle, int radius, int length) {
    std::set<HexCoord> shape;
    // Two centres per unit of length: a length of 5 gives 10 steps, each a tenth of the way.
    const int steps = 2 * length;
    if (steps <= 0) return shape;
    const auto x = static_cast<float>(length * std::cos(angle));
    const auto y = static_cast<float>(length * std::sin(angle));
    const HexCoord offset = HexCoord::fromXYZ({x, y, 0.0f});
    const HexCoord end = start + offset;
    const double dq = static_cast<double>(end.q - start.q) / steps;
    const double dr = static_cast<double>(end.r - start.r) / steps;
    // The position is kept fractional and rounded only for each centre; rounding the increments
    // would lose slopes of less than a cell per step.
    double q = start.q;
    double r = start.r;
    for (int i = 0; i < steps; ++i) {
        const HexCoord centre = HexCoord::fromFractionalCoord(q, r, start.z);
        for (const HexCoord& cell : HexCoord::generateAreaCoords(radius, HexCoord(centre.q, centre.r, start.z))) {
            shape.insert(cell);
        }
        q += dq;
        r += dr;
    }
    return shape;
}

bool isAreaInBounds(const std::set<HexCoord>& area, HexTerrain* terrain) {
    for (const HexCoord& cell : area) {
        if (!terrain->checkInBounds(cell)) return false;
    }
    return true;
}

} // namespace HexRoomGenerator
