#include "graphics/interface/MenuPlacement.h"

#include <cmath>
#include <limits>

namespace MenuPlacement {

bool overlapsArea(HexDraw::vec2d center, HexDraw::vec2d size, const Area& area) {
    const auto& [areaCenter, areaSize] = area;
    return (areaSize.x + size.x) / 2 > std::abs(center.x - areaCenter.x) &&
           (areaSize.y + size.y) / 2 > std::abs(center.y - areaCenter.y);
}

std::vector<HexDraw::vec2d> getFreeDockingPositions(HexDraw::vec2d screen, HexDraw::vec2d size,
                                                    const std::vector<Area>& areas,
                                                    std::optional<HexDraw::vec2d> point) {
    std::vector<double> xs{size.x / 2 + GAP, screen.x - GAP - size.x / 2};
    std::vector<double> ys{size.y / 2 + GAP, screen.y - GAP - size.y / 2};
    for (const auto& [c, z] : areas) {
        xs.push_back(c.x - z.x / 2 - GAP - size.x / 2);
        xs.push_back(c.x + z.x / 2 + GAP + size.x / 2);
        ys.push_back(c.y - z.y / 2 - GAP - size.y / 2);
        ys.push_back(c.y + z.y / 2 + GAP + size.y / 2);
    }
    if (point) {
        xs.push_back(point->x);
        ys.push_back(point->y);
    }
    std::vector<HexDraw::vec2d> free;
    for (double x : xs) {
        if (x - size.x / 2 < 0 || x + size.x / 2 > screen.x) continue;
        for (double y : ys) {
            if (y - size.y / 2 < 0 || y + size.y / 2 > screen.y) continue;
            bool clear = true;
            for (const auto& area : areas) {
                if (overlapsArea({x, y}, size, area)) {
                    clear = false;
                    break;
                }
            }
            if (clear) free.push_back({x, y});
        }
    }
    return free;
}

std::optional<HexDraw::vec2d> findBorderPosition(HexDraw::vec2d screen, HexDraw::vec2d size,
                                                 const std::vector<Area>& areas) {
    std::optional<HexDraw::vec2d> best;
    double bestDx = std::numeric_limits<double>::infinity();
    double bestDy = std::numeric_limits<double>::infinity();
    for (const auto& candidate : getFreeDockingPositions(screen, size, areas, std::nullopt)) {
        const double dx = std::min(candidate.x - size.x / 2, screen.x - size.x / 2 - candidate.x);
        const double dy = std::min(candidate.y - size.y / 2, screen.y - size.y / 2 - candidate.y);
        if (!best || dx < bestDx || (dx == bestDx && dy < bestDy)) {
            best = candidate;
            bestDx = dx;
            bestDy = dy;
        }
    }
    return best;
}

namespace {

// Whether a window of size centred at c touches a screen edge, or sits beside an area, at the gap.
bool isDocked(HexDraw::vec2d screen, HexDraw::vec2d size, const std::vector<Area>& areas, HexDraw::vec2d c) {
    const double left = c.x - size.x / 2;
    const double right = c.x + size.x / 2;
    const double bottom = c.y - size.y / 2;
    const double top = c.y + size.y / 2;
    if (std::abs(left - GAP) < TOLERANCE || std::abs(right - (screen.x - GAP)) < TOLERANCE ||
        std::abs(bottom - GAP) < TOLERANCE || std::abs(top - (screen.y - GAP)) < TOLERANCE) {
        return true;
    }
    for (const auto& [ac, az] : areas) {
        const double areaLeft = ac.x - az.x / 2;
        const double areaRight = ac.x + az.x / 2;
        const double areaBottom = ac.y - az.y / 2;
        const double areaTop = ac.y + az.y / 2;
        if (top > areaBottom && areaTop > bottom &&
            (std::abs(left - GAP - areaRight) < TOLERANCE || std::abs(right + GAP - areaLeft) < TOLERANCE)) {
            return true;
        }
        if (right > areaLeft && areaRight > left &&
            (std::abs(bottom - GAP - areaTop) < TOLERANCE || std::abs(top + GAP - areaBottom) < TOLERANCE)) {
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<HexDraw::vec2d> findDockedPositionNear(HexDraw::vec2d screen, HexDraw::vec2d size,
                                                     const std::vector<Area>& areas, HexDraw::vec2d point) {
    std::optional<HexDraw::vec2d> best;
    double bestD = std::numeric_limits<double>::infinity();
    double bestE = std::numeric_limits<double>::infinity();
    for (const auto& candidate : getFreeDockingPositions(screen, size, areas, point)) {
        if (!isDocked(screen, size, areas, candidate)) continue;
        const double d = std::hypot(std::max(std::abs(point.x - candidate.x) - size.x / 2, 0.0),
                                    std::max(std::abs(point.y - candidate.y) - size.y / 2, 0.0));
        const double e = std::hypot(point.x - candidate.x, point.y - candidate.y);
        if (!best || d < bestD || (d == bestD && e < bestE)) {
            best = candidate;
            bestD = d;
            bestE = e;
        }
    }
    return best;
}

} // namespace MenuPlacement
