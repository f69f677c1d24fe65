#include "terrain/HexTerrainReachabilityCalculator.h"

#include "creatures/HexCreature.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"

#include <cmath>
#include <cstdlib>

namespace {

// How far a sample may lie from an edge between columns and still count as on
// it, and how far it is pushed to either side to find the two columns.
constexpr double EDGE_TOLERANCE = 0.001;

// Rounds halves away from zero. The offset is the largest double below 0.5 so
// that values just under a half are not pushed over it by the addition.
double nearest(double x) {
    return std::trunc(x + std::copysign(0.49999999999999994, x));
}

bool isCellClear(const HexCoord& cell, HexTerrain* terrain, const std::set<HexCoord>& ignore) {
    if (ignore.count(cell) != 0) return true;
    return terrain->getTile(cell).getProperty(HexTile::PASSABLE_PROJECTILES) == 1;
}

bool isPointClear(double q, double r, double z, HexTerrain* terrain, const std::set<HexCoord>& ignore) {
    double s = -(q + r);
    double eq = std::abs(q - nearest(q));
    double er = std::abs(r - nearest(r));
    double es = std::abs(s - nearest(s));
    auto clear = [&](double cq, double cr) {
        return isCellClear(HexCoord::fromFractionalCoord(cq, cr, z), terrain, ignore);
    };
    // On an edge cube rounding could pick either column; the line passes when
    // either side lets it through, so that lines along an edge are not blocked
    // by whichever side the rounding happens to favour.
    if (std::abs(eq - er) < EDGE_TOLERANCE)
        return clear(q + EDGE_TOLERANCE, r - EDGE_TOLERANCE) || clear(q - EDGE_TOLERANCE, r + EDGE_TOLERANCE);
    if (std::abs(eq - es) < EDGE_TOLERANCE) return clear(q + EDGE_TOLERANCE, r) || clear(q - EDGE_TOLERANCE, r);
    if (std::abs(er - es) < EDGE_TOLERANCE) return clear(q, r + EDGE_TOLERANCE) || clear(q, r - EDGE_TOLERANCE);
    return clear(q, r);
}

} // namespace

bool HexTerrainReachabilityCalculator::isReachable(const HexCoord& from, const HexCoord& to, HexTerrain* terrain,
                                                   std::set<HexCoord> ignore) {
    double dq = static_cast<double>(to.q) - from.q;
    double dr = static_cast<double>(to.r) - from.r;
    double dz = static_cast<double>(to.z) - from.z;
    auto n = static_cast<int64_t>(std::sqrt(dq * dq + dr * dr + dz * dz) + 0.5);
    if (n == 0) return true;
    if (terrain == nullptr) return false;

    const int64_t samples = 2 * n;
    for (int64_t i = 0; i <= samples; ++i) {
        // Computed from the start each time rather than accumulated, and as
        // d * i / (2n) rather than d * (i / (2n)), so that a sample whose
        // height is a whole number is exactly that number: the height rounds
        // up, and a stray 1e-15 above it would test the tile one level higher.
        double step = static_cast<double>(i);
        double div = static_cast<double>(samples);
        if (!isPointClear(from.q + dq * step / div, from.r + dr * step / div, from.z + dz * step / div, terrain,
                          ignore))
            return false;
    }
    return true;
}

int32_t HexTerrainReachabilityCalculator::getReachableHeight(const HexCreature* creature) {
    if (creature == nullptr) return 0;
    return creature->getProperty(HexCreature::CLEARANCE_HEIGHT, HexCreature::EFFECTIVE_PROPERTIES);
}

bool HexTerrainReachabilityCalculator::isPosReachableToCreature(const HexCreature* creature, HexCoord pos,
                                                                HexTerrain* terrain) {
    return isPosReachableToCreature(creature, pos, getReachableHeight(creature), terrain);
}

bool HexTerrainReachabilityCalculator::isPosReachableToCreature(const HexCreature* creature, HexCoord pos, int range,
                                                                HexTerrain* /*terrain*/) {
    if (creature == nullptr) return false;
    HexCoord own = creature->getPos();
    // In 64 bits: a position from a peer may lie far outside the terrain.
    int64_t dq = static_cast<int64_t>(pos.q) - own.q;
    int64_t dr = static_cast<int64_t>(pos.r) - own.r;
    int64_t columnDistance = (std::llabs(dq) + std::llabs(dr) + std::llabs(dq + dr)) / 2;
    int64_t heightDistance = std::llabs(static_cast<int64_t>(pos.z) - own.z);
    return columnDistance <= 1 && heightDistance <= range;
}
