/*
 * Supplies the outlines from constants written out in full, with no trigonometry at run time, and
 * tests points against a hexagon by scaling them to unit size and asking the world grid for their
 * cell. The header's static tables are filled from these functions.
 */
#include "graphics/drawing/HexDraw.h"

#include "geometry/HexCoord.h"

#include <ostream>

namespace HexDraw {

namespace {
// Distance from the centre of a unit hexagon to the middle of a side.
constexpr double HALF_SQRT3 = 0.8660254037844386;
// cos 60° as the library computes it: one unit in the last place above 0.5.
// Kept so that shapes drawn from these points match to the bit.
constexpr double COS60 = 0.5000000000000001;
constexpr double THIRD = 0.3333333333333333;
} // namespace

std::array<vec2d, 7> generateHexPoints() {
    return {{{1, 0}, {COS60, HALF_SQRT3}, {-COS60, HALF_SQRT3}, {-1, 0}, {-COS60, -HALF_SQRT3},
             {COS60, -HALF_SQRT3}, {1, 0}}};
}

std::array<vec2d, 7> generatePointyTopHexPoints() {
    return {{{0, 1}, {-HALF_SQRT3, COS60}, {-HALF_SQRT3, -COS60}, {0, -1}, {HALF_SQRT3, -COS60},
             {HALF_SQRT3, COS60}, {0, 1}}};
}

// The height √3/2 is split 2:1 around the centroid: about 0.577 up to the apex and 0.289 down to
// the base.
std::array<vec2d, 4> generateTrianglePoints() {
    return {{{0, 0.5773502691896257},
             {-0.5, -0.28867513459481287},
             {0.5, -0.28867513459481287},
             {0, 0.5773502691896257}}};
}

std::array<vec2d, 5> generatePillarSquarePoints() {
    return {{{-THIRD, -THIRD}, {THIRD, -THIRD}, {THIRD, THIRD}, {-THIRD, THIRD}, {-THIRD, -THIRD}}};
}

// The negative zeros compare equal to 0 but print as "-0".
std::array<vec2d, 5> generateHalfWallSquarePoints() {
    return {{{-THIRD, -0.0}, {THIRD, -0.0}, {THIRD, HALF_SQRT3}, {-THIRD, HALF_SQRT3}, {-THIRD, -0.0}}};
}

std::array<vec2d, 5> generateWallSquarePoints() {
    return {{{-THIRD, -HALF_SQRT3}, {THIRD, -HALF_SQRT3}, {THIRD, HALF_SQRT3}, {-THIRD, HALF_SQRT3},
             {-THIRD, -HALF_SQRT3}}};
}

bool isInHexagon(const vec2d& point, const vec2d& centre, double size) {
    // The offset is mirrored, which a hexagon symmetric about its centre allows. With centre (100,
    // 100) and size 20, the point (110, 100) becomes (-0.5, 0), inside. The size must not be 0.
    vec2d offset = (centre - point) / size;
    HexCoord cell = HexCoord::fromXYZ({static_cast<float>(offset.x), static_cast<float>(offset.y), 0.0f});
    return cell.q == 0 && cell.r == 0;
}

std::ostream& operator<<(std::ostream& out, const vec2d& v) {
    return out << "(" << v.x << "," << v.y << ")";
}

std::ostream& operator<<(std::ostream& out, const vec3d& v) {
    return out << "(" << v.x << "," << v.y << "," << v.z << ")";
}

} // namespace HexDraw
