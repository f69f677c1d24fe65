// Tooltips: a box of text lines, optionally on the window skin, whose
// top-left corner is asked for and which is pushed back onto the screen at
// the right and bottom edges (not at the left and top). Free functions
// without state; the movable window's help mark, the ability bar and the
// item windows draw their tooltips through them. The box arithmetic stands
// apart from the drawing so that it is testable without a window.
#pragma once

#include "graphics/drawing/HexDraw.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace TooltipDrawer {

struct Line {
    std::string text;
    std::array<float, 3> color{1, 1, 1}; // red, green, blue, 0 to 1
    // Text anchor: 0 centres the line in the box; any other value puts the
    // anchor point 20 px inside the left edge (1 starts the line there).
    int32_t anchor = 0;
};

// The box as drawn: its top-left corner and its size, in interface pixels.
struct Box {
    float left = 0;
    float top = 0;
    int32_t width = 0;
    int32_t height = 0;
};

inline constexpr int32_t LINE_HEIGHT = 30;
inline constexpr int32_t TEXT_MARGIN = 20; // on each side of the widest line

// (width, height): the widest line (half its font width) plus the margins,
// at least 10, by 30 per line plus 5.
std::pair<int32_t, int32_t> computeSize(const std::vector<Line>& lines);
// The box asked at (x, y), moved left to end at the screen's right edge and
// up to rest on its bottom edge when it would leave them.
Box placeBox(const std::vector<Line>& lines, float x, float y, HexDraw::vec2d screenSize);
// Where line i of a box whose top-left corner is (x, y) is drawn.
HexDraw::vec2d getLinePosition(const Line& line, int index, float x, float y, int32_t width);

// Draws the lines of a box, each outlined in black. GL context current.
void drawTextLines(const std::vector<Line>& lines, float x, float y, int32_t width);
// Draws the whole tooltip; nothing for no lines. GL context current.
void draw(const std::vector<Line>& lines, float x, float y, HexDraw::vec2d screenSize, bool withBackground);

} // namespace TooltipDrawer
