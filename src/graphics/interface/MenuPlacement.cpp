/*
 * Finds window centres by collecting candidate coordinates from the screen edges and the occupied
 * areas, testing their combinations and scoring those that pass. findBorderPosition and
 * findDockedPositionNear both rank what getFreeDockingPositions yields and return nothing when no
 * candidate qualifies. findTitleBarFreePosition builds candidates of its own, lets the window's
 * body cover others and returns a centre in every case. The searches replace their best on a
 * strictly better score, so the order in which candidates are pushed decides between equals.
 */
#include "graphics/interface/MenuPlacement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace MenuPlacement {

bool overlapsArea(HexDraw::vec2d center, HexDraw::vec2d size, const Area& area) {
    const auto& [areaCenter, areaSize] = area;
    // Two rectangles overlap when, on both axes, their centres are closer than half their summed
    // sizes: widths of 100 and 60 overlap on x below a distance of 80. The strict comparison lets
    // windows that merely touch pass as separate.
    return (areaSize.x + size.x) / 2 > std::abs(center.x - areaCenter.x) &&
           (areaSize.y + size.y) / 2 > std::abs(center.y - areaCenter.y);
}

std::vector<HexDraw::vec2d> getFreeDockingPositions(HexDraw::vec2d screen, HexDraw::vec2d size,
                                                    const std::vector<Area>& areas,
                                                    std::optional<HexDraw::vec2d> point) {
    // The two edge positions: on a screen 800 wide, a window 200 wide gets the centres 105 and
    // 695.
    std::vector<double> xs{size.x / 2 + GAP, screen.x - GAP - size.x / 2};
    std::vector<double> ys{size.y / 2 + GAP, screen.y - GAP - size.y / 2};
    for (const auto& [c, z] : areas) {
        // Left of the area, then right of it. For a window 200 wide and an area 100 wide centred
        // at 400, the left centre is 400 - 50 - 5 - 100 = 245: the window ends at 345 and the area
        // starts at 350.
        xs.push_back(c.x - z.x / 2 - GAP - size.x / 2);
        xs.push_back(c.x + z.x / 2 + GAP + size.x / 2);
        ys.push_back(c.y - z.y / 2 - GAP - size.y / 2);
        ys.push_back(c.y + z.y / 2 + GAP + size.y / 2);
    }
    // The point's own coordinates let a window dock on one axis while lining up with the point on
    // the other.
    if (point) {
        xs.push_back(point->x);
        ys.push_back(point->y);
    }
    std::vector<HexDraw::vec2d> free;
    for (double x : xs) {
        // The limit here is the screen edge itself, not the gap, so a window docked beside an area
        // may come closer than 5 px to the edge.
        if (x - size.x / 2 < 0 || x + size.x / 2 > screen.x) continue;
        for (double y : ys) {
            if (y - size.y / 2 < 0 || y + size.y / 2 > screen.y) continue;
            bool clear = true;
            // A position beside one area can still cover another, so each candidate is tested
            // against all of them.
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
        // The space left to the nearer side edge, and below it the same for bottom and top. On a
        // screen 800 wide, a window 200 wide has 5 at both 105 and 695, so dy decides between
        // them, and after that the earlier candidate.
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
    // One side at the gap is enough, wherever the window lies along that edge.
    if (std::abs(left - GAP) < TOLERANCE || std::abs(right - (screen.x - GAP)) < TOLERANCE ||
        std::abs(bottom - GAP) < TOLERANCE || std::abs(top - (screen.y - GAP)) < TOLERANCE) {
        return true;
    }
    for (const auto& [ac, az] : areas) {
        const double areaLeft = ac.x - az.x / 2;
        const double areaRight = ac.x + az.x / 2;
        const double areaBottom = ac.y - az.y / 2;
        const double areaTop = ac.y + az.y / 2;
        // Being at the gap on x counts only if the two also share some height; otherwise a window
        // diagonally off the area's corner would pass as docked. The test below does the same with
        // the axes swapped.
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
        // Candidates combine every x with every y, the point's included, so some of them float
        // free of all edges and areas.
        if (!isDocked(screen, size, areas, candidate)) continue;
        // The distance from the point to the candidate's rectangle, 0 when the point is inside. A
        // point 130 to the side of the centre of a window 200 wide, and within its height, is 30
        // away.
        const double d = std::hypot(std::max(std::abs(point.x - candidate.x) - size.x / 2, 0.0),
                                    std::max(std::abs(point.y - candidate.y) - size.y / 2, 0.0));
        // Several candidates can contain the point and tie at 0, so the distance to the centre
        // decides among them.
        const double e = std::hypot(point.x - candidate.x, point.y - candidate.y);
        if (!best || d < bestD || (d == bestD && e < bestE)) {
            best = candidate;
            bestD = d;
            bestE = e;
        }
    }
    return best;
}

namespace {

double overlapArea(HexDraw::vec2d center, HexDraw::vec2d size, const Area& area) {
    const auto& [c, z] = area;
    const double w = std::min(center.x + size.x / 2, c.x + z.x / 2) - std::max(center.x - size.x / 2, c.x - z.x / 2);
    const double h = std::min(center.y + size.y / 2, c.y + z.y / 2) - std::max(center.y - size.y / 2, c.y - z.y / 2);
    // Both extents are tested, because two negative ones, from rectangles apart on both axes,
    // would multiply to a positive area.
    return w > 0 && h > 0 ? w * h : 0.0;
}

// The centre coordinate that keeps [c - extent / 2, c + extent / 2] inside
// [0, limit]; a window longer than the screen keeps its low end at 0 (x) or,
// with keepHighEnd, its high end at the limit (y, for the title bar).
double clampInside(double c, double extent, double limit, bool keepHighEnd) {
    // Handled before the clamp, whose low bound must not exceed its high one. An extent of 1000
    // and a limit of 800 give 500, which spans 0..1000, or with keepHighEnd 300, which spans
    // -200..800.
    if (extent >= limit) return keepHighEnd ? limit - extent / 2 : extent / 2;
    return std::clamp(c, extent / 2, limit - extent / 2);
}

} // namespace

bool isTitleBarFree(HexDraw::vec2d screen, HexDraw::vec2d size, const std::vector<Area>& areas,
                    HexDraw::vec2d center) {
    const double top = center.y + size.y / 2;
    const double left = center.x - size.x / 2;
    const double right = center.x + size.x / 2;
    // A window lower than the title bar counts as title bar over its full height.
    const double bar = std::min(TITLE_BAR_HEIGHT, size.y);
    // Just the band has to be on the screen; the body below it may hang past the bottom.
    if (top > screen.y + TOLERANCE || top - bar < -TOLERANCE) return false;
    if (left < -TOLERANCE || right > screen.x + TOLERANCE) {
        // A window wider than the screen shows its left end, which holds the
        // title; the close button at its right end is then off the screen.
        if (size.x <= screen.x) return false;
    }
    // The band as a rectangle of its own: a window 200 high centred at y 300 has its top at 400
    // and its bar, 30 high, centred at 385.
    const HexDraw::vec2d barCenter{center.x, top - bar / 2};
    const HexDraw::vec2d barSize{size.x, bar};
    for (const Area& area : areas) {
        // overlapsArea would report an area of no size that lies inside the bar, so such areas are
        // passed over.
        if (area.second.x <= 0 || area.second.y <= 0) continue;
        if (overlapsArea(barCenter, barSize, area)) return false;
    }
    return true;
}

HexDraw::vec2d findTitleBarFreePosition(HexDraw::vec2d screen, HexDraw::vec2d size, const std::vector<Area>& areas) {
    // Wider than the screen, a window cannot show both its title and its
    // close button: it keeps the screen centre.
    if (size.x > screen.x) return {screen.x / 2, screen.y / 2};
    std::vector<double> xs{screen.x / 2, GAP + size.x / 2, screen.x - GAP - size.x / 2};
    // These are top edges, not centres, because the height at which the title bar sits is what
    // must be free.
    std::vector<double> tops{screen.y - GAP};
    for (const auto& [c, z] : areas) {
        if (z.x <= 0 || z.y <= 0) continue;
        xs.push_back(c.x - z.x / 2 - GAP - size.x / 2);
        xs.push_back(c.x + z.x / 2 + GAP + size.x / 2);
        tops.push_back(c.y - z.y / 2 - GAP);
    }
    std::optional<HexDraw::vec2d> best;
    double bestCost = std::numeric_limits<double>::infinity();
    double bestDistance = std::numeric_limits<double>::infinity();
    // The screen as an area, so that overlapArea can measure how much of the window is visible.
    const Area screenArea{{screen.x / 2, screen.y / 2}, screen};
    for (double top : tops) {
        for (double x : xs) {
            // A position beside an area may reach off the screen and is slid back on. That can
            // push it over the area again, which isTitleBarFree then rejects.
            const double cx = clampInside(x, size.x, screen.x, false);
            // Hanging from the top, or lifted onto the screen when it would
            // reach below it.
            for (const double cy : {top - size.y / 2, std::max(top - size.y / 2, size.y / 2)}) {
                // With a top of 150 and a height of 400, hanging gives a centre of -50 and leaves
                // 250 px below the screen, while lifting gives 200 and spans 0..400. When the
                // window fits as it hangs, both centres are equal and the second changes nothing.
                const HexDraw::vec2d c{cx, cy};
                if (!isTitleBarFree(screen, size, areas, c)) continue;
                // What the window hides of the others and what of it lies off the screen.
                double cost = size.x * size.y - overlapArea(c, size, screenArea);
                // Summed per area, so a spot where two areas overlap counts twice. A window of 200
                // by 100 with 20 px below the screen already starts at 20000 - 16000 = 4000.
                for (const Area& area : areas) cost += overlapArea(c, size, area);
                const double distance = std::hypot(c.x - screen.x / 2, c.y - screen.y / 2);
                if (!best || cost < bestCost || (cost == bestCost && distance < bestDistance)) {
                    best = c;
                    bestCost = cost;
                    bestDistance = distance;
                }
            }
        }
    }
    if (best) return *best;
    // No title bar position is free, so overlap is accepted. A window higher than the screen keeps
    // its top edge at the screen's top.
    return {clampInside(screen.x / 2, size.x, screen.x, false), clampInside(screen.y / 2, size.y, screen.y, true)};
}

} // namespace MenuPlacement
