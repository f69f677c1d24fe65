// Where a window opened during play goes: docked 5 px inside a screen edge or
// 5 px beside a window already open, never over one. Pure functions over the
// screen size, the new window's size and the occupied areas (centre, size);
// the interface manager supplies those and falls back to the screen centre
// when nothing fits. All in interface pixels, origin bottom-left, y up.
#pragma once

#include "graphics/drawing/HexDraw.h"

#include <optional>
#include <utility>
#include <vector>

namespace MenuPlacement {

using Area = std::pair<HexDraw::vec2d, HexDraw::vec2d>; // (centre, size)

inline constexpr double GAP = 5.0;       // to the screen edges and between windows
inline constexpr double TOLERANCE = 0.5; // when testing whether a candidate touches an edge

// True when a window of size centred at center shares more than an edge with the area.
bool overlapsArea(HexDraw::vec2d center, HexDraw::vec2d size, const Area& area);

// Every docked centre (screen edges, beside each area, and the point's
// coordinates when given) that keeps the window on screen and off every
// area, x candidates outer and y candidates inner, duplicates kept.
std::vector<HexDraw::vec2d> getFreeDockingPositions(HexDraw::vec2d screen, HexDraw::vec2d size,
                                                    const std::vector<Area>& areas,
                                                    std::optional<HexDraw::vec2d> point);

// The free position nearest a screen edge, left and right edges first, then
// bottom and top; the first of equals. None when nothing fits.
std::optional<HexDraw::vec2d> findBorderPosition(HexDraw::vec2d screen, HexDraw::vec2d size,
                                                 const std::vector<Area>& areas);

// The free position docked to a screen edge or beside an area whose
// rectangle is nearest the point, then whose centre is; none when no free
// position is docked.
std::optional<HexDraw::vec2d> findDockedPositionNear(HexDraw::vec2d screen, HexDraw::vec2d size,
                                                     const std::vector<Area>& areas, HexDraw::vec2d point);

} // namespace MenuPlacement
