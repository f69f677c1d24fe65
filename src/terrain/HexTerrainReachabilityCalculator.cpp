#include "terrain/HexTerrainReachabilityCalculator.h"

#include "creatures/HexCreature.h"
#include "terrain/HexTerrain.h"

#include <cmath>
#include <cstdlib>

namespace {

// Halves away from zero.
double nearest(double x) { return std::trunc(x + std::copysign(0.49999999999999994, x)); }

bool isClear(const HexCoord& cell, HexTerrain* terrain, const std::set<HexCoord>& ignore) {
    if (ignore.count(cell) != 0) {
        return true;
    }
    if (!terrain) {
        return false;
    }
    return terrain->getTile(cell).getProperty(HexTile::PASSABLE_PROJECTILES) == 1;
}

} // namespace

bool HexTerrainReachabilityCalculator::isReachable(const HexCoord& from, const HexCoord& to, HexTerrain* terrain,
                                                   std::set<HexCoord> ignore) {
    const double dq = static_cast<double>(to.q) - from.q;
    const double dr = static_cast<double>(to.r) - from.r;
    const double dz = static_cast<double>(to.z) - from.z;
    const long n = static_cast<long>(std::sqrt(dq * dq + dr * dr + dz * dz) + 0.5);
    if (n == 0) {
        return true;
    }
    const long samples = 2 * n;
    double q = from.q;
    double r = from.r;
    double z = from.z;
    const double stepQ = dq / static_cast<double>(samples);
    const double stepR = dr / static_cast<double>(samples);
    const double stepZ = dz / static_cast<double>(samples);
    for (long i = 0; i <= samples; ++i) {
        const double eq = std::abs(q - nearest(q));
        const double er = std::abs(r - nearest(r));
        const double s = -(q + r);
        const double es = std::abs(s - nearest(s));
        bool clear = false;
        if (std::abs(eq - er) < 0.001) {
            clear = isClear(HexCoord::fromFractionalCoord(q + 0.001, r - 0.001, z), terrain, ignore) ||
                    isClear(HexCoord::fromFractionalCoord(q - 0.001, r + 0.001, z), terrain, ignore);
        } else if (std::abs(eq - es) < 0.001) {
            clear = isClear(HexCoord::fromFractionalCoord(q + 0.001, r, z), terrain, ignore) ||
                    isClear(HexCoord::fromFractionalCoord(q - 0.001, r, z), terrain, ignore);
        } else if (std::abs(er - es) < 0.001) {
            clear = isClear(HexCoord::fromFractionalCoord(q, r + 0.001, z), terrain, ignore) ||
                    isClear(HexCoord::fromFractionalCoord(q, r - 0.001, z), terrain, ignore);
        } else {
            clear = isClear(HexCoord::fromFractionalCoord(q, r, z), terrain, ignore);
        }
        if (!clear) {
            return false;
        }
        q += stepQ;
        r += stepR;
        z += stepZ;
    }
    return true;
}

int HexTerrainReachabilityCalculator::getReachableHeight(const HexCreature* creature) {
    return creature->getProperty(HexCreature::CLEARANCE_HEIGHT, HexCreature::EFFECTIVE_PROPERTIES);
}

bool HexTerrainReachabilityCalculator::isPosReachableToCreature(const HexCreature* creature, const HexCoord& pos,
                                                                HexTerrain* terrain) {
    return isPosReachableToCreature(creature, pos, getReachableHeight(creature), terrain);
}

bool HexTerrainReachabilityCalculator::isPosReachableToCreature(const HexCreature* creature, const HexCoord& pos,
                                                                int range, HexTerrain*) {
    const HexCoord at = creature->getPos();
    return at.getDistance2d(pos) <= 1 && std::abs(static_cast<long>(pos.z) - at.z) <= range;
}
