// The small shared vocabulary of every drawing file: the point types, the
// outlines of the unit shapes from which tiles, walls, pillars, markers and
// menu slots are drawn, a point-in-hexagon test and text forms of the points
// for diagnostics. Plain data and free functions; no OpenGL here, so menus and
// hit tests use it without a window.
#pragma once

#include <array>
#include <iosfwd>

namespace HexDraw {

// A screen or menu position or size in pixels, or a point of a unit shape.
struct vec2d {
    double x = 0;
    double y = 0;

    friend constexpr vec2d operator+(const vec2d& a, const vec2d& b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr vec2d operator-(const vec2d& a, const vec2d& b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr vec2d operator*(const vec2d& a, double k) { return {a.x * k, a.y * k}; }
    friend constexpr vec2d operator/(const vec2d& a, double k) { return {a.x / k, a.y / k}; }
    friend constexpr bool operator==(const vec2d&, const vec2d&) = default;
};

// A world position (x, y, height), such as a point of a mouse ray.
struct vec3d {
    double x = 0;
    double y = 0;
    double z = 0;

    friend constexpr bool operator==(const vec3d&, const vec3d&) = default;
};

// Every outline is closed: its last point repeats its first.
std::array<vec2d, 7> generateHexPoints();          // flat top and bottom, circumradius 1, from (1, 0)
std::array<vec2d, 7> generatePointyTopHexPoints(); // corner at the top, counter-clockwise from (0, 1)
std::array<vec2d, 4> generateTrianglePoints();     // equilateral, side 1, centred, apex up
std::array<vec2d, 5> generatePillarSquarePoints(); // the square of corners (±1/3, ±1/3)
std::array<vec2d, 5> generateHalfWallSquarePoints(); // x in ±1/3, y from 0 to √3/2
std::array<vec2d, 5> generateWallSquarePoints();   // x in ±1/3, y in ±√3/2

// Each including file keeps its own copy, made before main runs.
static const std::array<vec2d, 7> HEX_POINTS = generateHexPoints();
static const std::array<vec2d, 7> POINTY_TOP_HEX_POINTS = generatePointyTopHexPoints();
static const std::array<vec2d, 4> TRIANGLE_POINTS = generateTrianglePoints();
static const std::array<vec2d, 5> PILLAR_SQUARE_POINTS = generatePillarSquarePoints();
static const std::array<vec2d, 5> HALF_WALL_SQUARE_POINTS = generateHalfWallSquarePoints();
static const std::array<vec2d, 5> WALL_SQUARE_POINTS = generateWallSquarePoints();

// Whether the point lies in the flat-top hexagon of circumradius size centred
// on centre, by the same rounding that maps world points to cells.
bool isInHexagon(const vec2d& point, const vec2d& centre, double size);

// "(x,y)" and "(x,y,z)" in the stream's current number format.
std::ostream& operator<<(std::ostream& out, const vec2d& v);
std::ostream& operator<<(std::ostream& out, const vec3d& v);

} // namespace HexDraw
