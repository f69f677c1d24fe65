// The rows of the creature condition windows: a condition bar (a frame, the
// filled share from the left, the blocked share from the right) and a
// label-value entry. The status window, the experience window and the status
// and debug tabs of the creature information window all draw their rows
// here, each with its own style of bar.
//
// The bar's shape is computed as plain quads (barQuads), so that where a bar
// fills and where it is blocked is testable without a window; the drawing
// functions only hand those quads and texts to OpenGL and the text drawer.
// A bar whose maximum is 0 or less has no defined share: it draws empty.
// Shares are kept within 0 and 1, so nothing is ever drawn outside the frame.
//
// Drawing: main thread only, GL context current; the colour is left changed,
// matrices and enable bits as found.
#pragma once

#include "graphics/drawing/HexDraw.h"

#include <array>
#include <cstdint>
#include <string>

namespace ConditionRows {

using Color3 = std::array<float, 3>; // red, green, blue from 0 to 1

inline constexpr Color3 LABEL_GREY{0.5f, 0.5f, 0.5f};
inline constexpr Color3 VALUE_WHITE{1, 1, 1};
inline constexpr Color3 BAR_INSIDE_GREY{0.15f, 0.15f, 0.15f};

// An axis-aligned rectangle in interface pixels with its colour.
struct Quad {
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    Color3 color{};
};

// The quads of one bar in drawing order; count of them used.
struct BarQuads {
    std::array<Quad, 6> quads{};
    int count = 0;
};

// How a bar looks: the status window's bar has a frame colour, a grey inside
// and separators at the ends of the fill and blocked shares; the tab's bar
// has a black frame showing through its empty middle and no separators.
enum class BarStyle { STATUS_WINDOW, TAB };

// value / maximum in double, kept within 0 and 1; 0 for a maximum of 0 or less.
double shareOf(int32_t value, int32_t maximum);

// The bar centred on centre, width pixels wide and 10 high.
BarQuads barQuads(HexDraw::vec2d centre, double width, double fraction, double blockedFraction, const Color3& fill,
                  const Color3& blocked, const Color3& frame, BarStyle style);
void drawQuads(const BarQuads& quads);

// The number of a bar: the decimal value left-padded with blanks to 5 characters.
std::string paddedNumber(int32_t value);

// Label left-aligned 20 px inside the left edge and value right-aligned 20 px
// inside the right edge of a row of that width centred on position.x.
void drawInfoEntry(const std::string& label, const std::string& value, HexDraw::vec2d position, double width,
                   const Color3& labelColor, const Color3& valueColor);

// The tab's bar row: label at the left, the padded number right-aligned 230 px
// left of the right edge, a 200 px bar ending 20 px inside the right edge.
// Values as read; the number shows a negative value, the bar does not.
void drawTabInfoBar(const std::string& label, int32_t current, int32_t maximum, int32_t blocked,
                    HexDraw::vec2d position, double width, const Color3& labelColor, const Color3& barColor);

} // namespace ConditionRows
