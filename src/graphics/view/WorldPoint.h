// A point of the world as the renderer places things: x and y in the plane of
// HexCoord::toXYZ and z the height (a cell's level is the top of its tile).
// Double precision, because interpolated creature positions, effect
// positions and mouse rays are computed in doubles and only narrowed to
// floats where a cell is looked up.
#pragma once

#include <array>

struct WorldPoint {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    // The world point of a cell or any single-precision position, widened.
    static WorldPoint fromFloats(const std::array<float, 3>& p) { return {p[0], p[1], p[2]}; }
    std::array<float, 3> toFloats() const {
        return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    }

    WorldPoint operator+(const WorldPoint& o) const { return {x + o.x, y + o.y, z + o.z}; }
    WorldPoint operator-(const WorldPoint& o) const { return {x - o.x, y - o.y, z - o.z}; }
    bool operator==(const WorldPoint&) const = default;
};
