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

// The top band of a window that holds its title and close button; it must
// stay on the screen and clear of every other window to be reachable.
inline constexpr double TITLE_BAR_HEIGHT = 30.0;

// True when a window of size centred at center has its title bar on the
// screen and clear of every area (areas of no size are points and block nothing).
bool isTitleBarFree(HexDraw::vec2d screen, HexDraw::vec2d size, const std::vector<Area>& areas,
                    HexDraw::vec2d center);

// Where a window goes when no free docked position exists: its title bar on
// the screen and clear of every area, its body allowed over other windows
// and, when nothing else frees the title bar, past the bottom of the screen.
// Of the candidates (tops under the screen edge and under each area, left
// and right ends docked at the edges and beside the areas, or centred; each
// hanging from its top or lifted onto the screen) the one that covers the
// least of the areas plus what of it lies off the screen, then the nearest
// the screen centre. The screen centre (the window cut to the screen) when
// no title bar position is free, or when the window is wider than the screen.
HexDraw::vec2d findTitleBarFreePosition(HexDraw::vec2d screen, HexDraw::vec2d size, const std::vector<Area>& areas);

} // namespace MenuPlacement
