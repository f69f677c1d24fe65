// Draws the partly closed outline of a pointy-top hexagon: the ring that shows
// a fraction such as a cooldown or a progress. The ability and status windows
// use it. Main thread only, with the window's GL context current.
#pragma once

#include "graphics/drawing/HexDraw.h"

#include <vector>

namespace HexagonOutlineDrawer {

// The points of the ring's line strip for a fraction: from the top corner
// counter-clockwise, whole sides while more than a sixth remains, then the
// part of the next side. 0 gives the top corner twice; 1 or more, the ring.
std::vector<HexDraw::vec2d> partialPointyTopPoints(double fraction);

// The strip above, in the current model-view transform at height 0 and unit
// size; the caller sets colour, line width and transform.
void drawPartialPointyTop(double fraction);

} // namespace HexagonOutlineDrawer
