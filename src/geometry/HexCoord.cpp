#include "geometry/HexCoord.h"

#include "Diagnostics.h"
#include "HexStackTracer.h"

#include <cmath>
#include <limits>
#include <ostream>
#include <sstream>

namespace {

const double SQRT3 = std::sqrt(3.0);

// Saturating conversion to a coordinate: world positions come from the mouse,
// the camera and peers, and a NaN or huge value must not reach an undefined
// float-to-int conversion.
int32_t toCoordinate(double v) {
    if (std::isnan(v)) return 0;
    if (v <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (v >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v);
}

// Nearest integer, halves away from zero, by adding the largest value below
// one half and truncating (in the precision of T, like the rest of the
// rounding of that precision).
template <typename T>
T roundHalfAway(T v) {
    const T half = std::nextafter(static_cast<T>(0.5), static_cast<T>(0));
    return std::trunc(v < 0 ? v - half : v + half);
}

// The height level above a fractional height: truncation towards zero, plus
// one when the value lies above it.
int32_t heightCeiling(double z) {
    double truncated = std::trunc(z);
    return toCoordinate(z > truncated ? truncated + 1.0 : truncated);
}

// Cube rounding of fractional axial coordinates held in precision T; the third
// cube coordinate is always formed in double.
template <typename T>
HexCoord2d cubeRound(T q, T r) {
    double s = -(static_cast<double>(q) + static_cast<double>(r));
    T roundedQ = roundHalfAway(q);
    T roundedR = roundHalfAway(r);
    double roundedS = roundHalfAway(s);
    T dq = std::abs(q - roundedQ);
    T dr = std::abs(r - roundedR);
    double ds = std::abs(s - roundedS);
    double finalQ = roundedQ;
    double finalR = roundedR;
    if (dq > dr && dq > ds) {
        finalQ = -finalR - roundedS;
    } else if (dr > ds) {
        finalR = -finalQ - roundedS;
    }
    return {toCoordinate(finalQ), toCoordinate(finalR)};
}

// One rotation step applied |n mod 6| times: six turns give the value back, so
// any count (even the most negative integer) costs at most five turns.
HexCoord2d rotate(HexCoord2d c, int32_t n) {
    int32_t turns = n % 6;
    for (; turns > 0; --turns) c = c.getNegRotation();
    for (; turns < 0; ++turns) c = c.getPosRotation();
    return c;
}

} // namespace

HexCoord2d HexCoord2d::reportInvalidDirection(HexDirection direction) {
    DiagnosticLine::warning("HexCoord", 283).value("direction", static_cast<int32_t>(direction))
        << "Error: Invalid direction";
    HexStackTracer::printStack(1);
    return {0, 0};
}

HexCoord2d HexCoord2d::getRotation(int32_t n) const { return rotate(*this, n); }

HexCoord2d::HexDirection HexCoord2d::directionFromHexCoord2d(const HexCoord2d& offset) {
    // a, b and c are the offset's projections on the three axes through the
    // sector borders; their signs pick the sector.
    int64_t a = static_cast<int64_t>(offset.q) - offset.r;
    int64_t b = 2 * static_cast<int64_t>(offset.q) + offset.r;
    int64_t c = static_cast<int64_t>(offset.q) + 2 * static_cast<int64_t>(offset.r);
    if (a > 0) {
        if (b <= 0) return DIRECTION_5;
        return c > 0 ? DIRECTION_1 : DIRECTION_0;
    }
    if (b > 0) return a == 0 ? DIRECTION_1 : DIRECTION_2;
    if (c > 0) return b == 0 ? DIRECTION_2 : DIRECTION_3;
    if (offset.q == 0 && offset.r == 0) return DIRECTION_0;
    return c == 0 ? DIRECTION_3 : DIRECTION_4;
}

int32_t HexCoord2d::getAngularDistance(HexDirection a, HexDirection b) {
    // Directions differ by at most 5; the reduction modulo 6 only matters for
    // out-of-range values from a peer, which then still give a turn count.
    int64_t d = (static_cast<int64_t>(a) - static_cast<int64_t>(b)) % 6;
    if (d > 3) d -= 6;
    if (d < -3) d += 6;
    return static_cast<int32_t>(d);
}

std::array<float, 2> HexCoord2d::toXY() const {
    double x = 1.5 * q;
    double y = SQRT3 * r + (SQRT3 / 2.0) * q;
    return {static_cast<float>(x), static_cast<float>(y)};
}

std::string HexCoord2d::toStr() const {
    std::ostringstream out;
    out << *this;
    return out.str();
}

HexCoord HexCoord::getRotation(int32_t n) const {
    HexCoord2d column = rotate(HexCoord2d(q, r), n);
    return {column.q, column.r, z};
}

std::array<float, 3> HexCoord::toXYZ() const {
    std::array<float, 2> xy = HexCoord2d(q, r).toXY();
    return {xy[0], xy[1], static_cast<float>(z)};
}

std::array<float, 3> HexCoord::toFractionCoord(const std::array<float, 3>& position) {
    double fq = position[0] * 2.0 / 3.0;
    double fr = (position[1] - fq * SQRT3 / 2.0) / SQRT3;
    return {static_cast<float>(fq), static_cast<float>(fr), position[2]};
}

HexCoord HexCoord::fromFractionalCoord(double q, double r, double z) {
    HexCoord2d column = cubeRound<double>(q, r);
    return {column.q, column.r, heightCeiling(z)};
}

HexCoord HexCoord::fromXYZ(const std::array<float, 3>& position) {
    double fq = position[0] * 2.0 / 3.0;
    double fr = (position[1] - fq * SQRT3 / 2.0) / SQRT3;
    HexCoord2d column = cubeRound<float>(static_cast<float>(fq), static_cast<float>(fr));
    return {column.q, column.r, heightCeiling(position[2])};
}

std::string HexCoord::toStr() const {
    std::ostringstream out;
    out << *this;
    return out.str();
}

std::ostream& operator<<(std::ostream& out, const HexCoord2d& c) {
    return out << '(' << c.q << ',' << c.r << ')';
}

std::ostream& operator<<(std::ostream& out, const HexCoord& c) {
    return out << '(' << c.q << ',' << c.r << ',' << c.z << ')';
}
