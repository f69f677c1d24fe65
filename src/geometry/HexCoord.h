// Hex grid coordinates: HexCoord2d names a column in axial coordinates (q, r),
// HexCoord a tile (a column plus its height level z). They are the keys of the
// system's most common containers (ordered sets and maps, unordered maps via
// std::hash), travel in events and saved games as their plain integers, and are
// used by every subsystem. Both are plain values, safe to use from any thread.
// The shape generators (rings, hexagons, edges, rectangles, volumes) are
// static functions of these types, defined in HexCoordGenerators.cpp.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

struct HexCoord;

namespace hex_coord_detail {
constexpr int64_t absolute(int64_t v) { return v < 0 ? -v : v; }

// Half the sum of three absolute cube differences, worked in 64 bits and held
// to the largest 32-bit value: coordinates far apart (a hostile peer's, or the
// edges of the 32-bit range) give a long distance, never an overflow.
constexpr int32_t halfCubeSum(int64_t dq, int64_t dr) {
    const int64_t sum = (absolute(dq) + absolute(dr) + absolute(dq + dr)) / 2;
    return sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
}

// Unit steps of the directions 0..5.
constexpr int32_t STEP_Q[6] = {1, 1, 0, -1, -1, 0};
constexpr int32_t STEP_R[6] = {-1, 0, 1, 1, 0, -1};

// Boost-style combination in unsigned 64-bit arithmetic; the values are
// sign-extended first. The exact formula keeps unordered iteration orders the
// same on every machine.
constexpr uint64_t hashCombine(uint64_t seed, int32_t value) {
    uint64_t v = static_cast<uint64_t>(static_cast<int64_t>(value));
    return seed ^ (v + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}
} // namespace hex_coord_detail

struct HexCoord2d {
    // The six ways from a column to its neighbours. Consecutive values are
    // neighbouring directions, d and (d + 3) mod 6 are opposite; direction d
    // lies at 60·d - 30 degrees in the world plane. Events carry it as a 32-bit
    // integer, so values outside 0..5 can arrive and are answered by a warning.
    enum HexDirection : int32_t {
        DIRECTION_0 = 0, // step (1, -1), 330 degrees
        DIRECTION_1 = 1, // step (1, 0), 30 degrees
        DIRECTION_2 = 2, // step (0, 1), 90 degrees
        DIRECTION_3 = 3, // step (-1, 1), 150 degrees
        DIRECTION_4 = 4, // step (-1, 0), 210 degrees
        DIRECTION_5 = 5, // step (0, -1), 270 degrees
    };

    // Neighbour loops walk the directions in this order; generated lists and
    // flood fills depend on it.
    static constexpr std::array<HexDirection, 6> DIRECTIONS = {
        DIRECTION_0, DIRECTION_1, DIRECTION_2, DIRECTION_3, DIRECTION_4, DIRECTION_5};

    int32_t q = 0;
    int32_t r = 0;

    constexpr HexCoord2d() = default;
    constexpr HexCoord2d(int32_t q_, int32_t r_) : q(q_), r(r_) {}
    // The column of a tile; the height is dropped.
    constexpr explicit HexCoord2d(const HexCoord& tile);
    constexpr explicit HexCoord2d(const std::array<int32_t, 2>& qr) : q(qr[0]), r(qr[1]) {}

    constexpr std::array<int32_t, 2> toArray() const { return {q, r}; }

    // Ordered by q, then r.
    friend constexpr auto operator<=>(const HexCoord2d&, const HexCoord2d&) = default;

    constexpr HexCoord2d operator+(const HexCoord2d& o) const { return {q + o.q, r + o.r}; }
    constexpr HexCoord2d operator-(const HexCoord2d& o) const { return {q - o.q, r - o.r}; }
    constexpr HexCoord2d operator*(int32_t k) const { return {q * k, r * k}; }

    // The implied third cube coordinate.
    constexpr int32_t getS() const { return -q - r; }

    // Number of column steps between this column and another; at most
    // INT32_MAX (for columns further apart than that).
    constexpr int32_t getDistance(const HexCoord2d& o) const {
        return hex_coord_detail::halfCubeSum(static_cast<int64_t>(q) - o.q, static_cast<int64_t>(r) - o.r);
    }
    // Distance from the column (0, 0), held to INT32_MAX like getDistance.
    constexpr int32_t getModule() const { return hex_coord_detail::halfCubeSum(q, r); }

    // One turn about (0, 0): positive turns direction d's step into d + 1,
    // negative into d - 1.
    constexpr HexCoord2d getPosRotation() const { return {-r, q + r}; }
    constexpr HexCoord2d getNegRotation() const { return {q + r, -q}; }
    // n > 0 applies n negative turns, n < 0 applies -n positive turns.
    HexCoord2d getRotation(int32_t n) const;

    // The unit step of a direction; an invalid value prints a warning with a
    // stack trace and gives (0, 0).
    static constexpr HexCoord2d HexCoord2dFromDirection(HexDirection direction);
    // The direction whose 60-degree sector holds the offset; an offset between
    // two directions d and d + 1 gets d, the zero offset gets 0.
    static HexDirection directionFromHexCoord2d(const HexCoord2d& offset);
    // Signed number of 60-degree turns from b to a, in -3..3.
    static int32_t getAngularDistance(HexDirection a, HexDirection b);

    // The column's centre in the renderer's world plane.
    std::array<float, 2> toXY() const;

    // "(q,r)"
    std::string toStr() const;

    // Shape generators; the order of the coordinates is part of the contract.
    // The 6·R columns at distance exactly R (only c when R <= 0), starting at
    // (c.q - R, c.r) and walking the directions 0..5.
    static std::vector<HexCoord2d> generateRingCoords(int32_t radius, const HexCoord2d& centre);
    // The centre, then the rings 1..R in ring order.
    static std::vector<HexCoord2d> generateAreaCoords(int32_t radius, const HexCoord2d& centre);
    // The 2·R + 1 columns of the ring of radius R from its corner in direction
    // d + 1 through the corner in d to the corner in d - 1.
    static std::vector<HexCoord2d> generateEdgeCoords(int32_t radius, HexDirection direction,
                                                      const HexCoord2d& centre);
    // A rectangle of 2·(L/2) + 1 rows by 2·(W/2) + 1 columns, its length along
    // the direction, centred on c; row by row.
    static std::vector<HexCoord2d> generateRectangle(int32_t length, int32_t width, HexDirection direction,
                                                     const HexCoord2d& centre);

private:
    // Prints the invalid-direction warning and the stack; returns (0, 0).
    static HexCoord2d reportInvalidDirection(HexDirection direction);
};

// Inline because every neighbour loop of the system goes through it.
constexpr HexCoord2d HexCoord2d::HexCoord2dFromDirection(HexDirection direction) {
    if (static_cast<uint32_t>(direction) < 6u)
        return {hex_coord_detail::STEP_Q[direction], hex_coord_detail::STEP_R[direction]};
    return reportInvalidDirection(direction);
}

struct HexCoord {
    int32_t q = 0;
    int32_t r = 0;
    int32_t z = 0; // height level

    constexpr HexCoord() = default;
    constexpr HexCoord(int32_t q_, int32_t r_, int32_t z_) : q(q_), r(r_), z(z_) {}
    // The column at height 0.
    constexpr explicit HexCoord(const HexCoord2d& column) : q(column.q), r(column.r), z(0) {}
    constexpr explicit HexCoord(const std::array<int32_t, 3>& qrz) : q(qrz[0]), r(qrz[1]), z(qrz[2]) {}

    constexpr std::array<int32_t, 3> toArray() const { return {q, r, z}; }

    // Ordered by q, then r, then z: a set walks columns and each column upwards.
    friend constexpr auto operator<=>(const HexCoord&, const HexCoord&) = default;

    constexpr HexCoord operator+(const HexCoord& o) const { return {q + o.q, r + o.r, z + o.z}; }
    constexpr HexCoord operator-(const HexCoord& o) const { return {q - o.q, r - o.r, z - o.z}; }
    constexpr HexCoord operator*(int32_t k) const { return {q * k, r * k, z * k}; }

    // Column distance; heights are ignored.
    constexpr int32_t getDistance2d(const HexCoord& o) const {
        return HexCoord2d(q, r).getDistance(HexCoord2d(o.q, o.r));
    }

    // Rotation of the column about (0, 0) as HexCoord2d::getRotation; z stays.
    HexCoord getRotation(int32_t n) const;

    // World position: the column's centre and the height as the third axis.
    std::array<float, 3> toXYZ() const;
    // Fractional axial coordinates (q, r, z) of a world position.
    static std::array<float, 3> toFractionCoord(const std::array<float, 3>& position);
    // The nearest tile to fractional axial coordinates; the height is rounded up.
    static HexCoord fromFractionalCoord(double q, double r, double z);
    // The tile under a world position.
    static HexCoord fromXYZ(const std::array<float, 3>& position);

    // "(q,r,z)"
    std::string toStr() const;

    // The columns of HexCoord2d::generateAreaCoords around c's column, in the
    // same order, each at c's height.
    static std::vector<HexCoord> generateAreaCoords(int32_t radius, const HexCoord& centre);
    // The tiles of the columns within distance R of c's column at heights
    // c.z - H .. c.z + H, ordered by q offset, r offset, then height. Empty for
    // a negative R or H.
    static std::vector<HexCoord> generateVolumeCoords(int32_t radius, int32_t heightRange, const HexCoord& centre);
};

constexpr HexCoord2d::HexCoord2d(const HexCoord& tile) : q(tile.q), r(tile.r) {}

std::ostream& operator<<(std::ostream& out, const HexCoord2d& c);
std::ostream& operator<<(std::ostream& out, const HexCoord& c);

template <>
struct std::hash<HexCoord> {
    std::size_t operator()(const HexCoord& c) const noexcept {
        uint64_t seed = static_cast<uint64_t>(static_cast<int64_t>(c.q));
        seed = hex_coord_detail::hashCombine(seed, c.r);
        seed = hex_coord_detail::hashCombine(seed, c.z);
        return static_cast<std::size_t>(seed);
    }
};

template <>
struct std::hash<HexCoord2d> {
    std::size_t operator()(const HexCoord2d& c) const noexcept {
        uint64_t seed = static_cast<uint64_t>(static_cast<int64_t>(c.q));
        seed = hex_coord_detail::hashCombine(seed, c.r);
        return static_cast<std::size_t>(seed);
    }
};
