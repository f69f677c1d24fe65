/*
 * Turns a bar's numbers into coloured rectangles and draws those, with the row's texts, through
 * immediate-mode OpenGL. For a tab row the values become shares in shareOf, barQuads lays the
 * shares out as rectangles, and drawQuads emits them in list order, so a later rectangle covers an
 * earlier one. Nothing is kept between calls; the caller supplies position, width and colours each
 * time.
 */
#include "graphics/status/ConditionRows.h"

#include "graphics/HexColor.h"
#include "graphics/text/DebugTextDrawer.h"

#include <GL/gl.h>

#include <cmath>

namespace ConditionRows {

namespace {

constexpr Color3 OUTLINE_BLACK{0, 0, 0};
constexpr double SEPARATOR_HALF_WIDTH = 0.75;

double clampShare(double share) {
    if (!(share > 0)) return 0; // also NaN
    return share < 1 ? share : 1;
}

} // namespace

double shareOf(int32_t value, int32_t maximum) {
    if (maximum <= 0) return 0;
    // Both operands go to double first, so 50 of 200 gives 0.25 rather than an integer 0; -10 of
    // 100 is clamped to 0 and 150 of 100 to 1.
    return clampShare(static_cast<double>(value) / static_cast<double>(maximum));
}

BarQuads barQuads(HexDraw::vec2d centre, double width, double fraction, double blockedFraction, const Color3& fill,
                  const Color3& blocked, const Color3& frame, BarStyle style) {
    BarQuads out;
    auto add = [&out](double x0, double x1, double y0, double y1, const Color3& color) {
        // There is no bounds check: the status style adds at most frame, inside, fill, blocked and
        // two separators, which exactly fills the six places of the array.
        out.quads[out.count++] = Quad{x0, x1, y0, y1, color};
    };
    const double f = clampShare(fraction);
    const double b = clampShare(blockedFraction);
    const double half = width / 2;
    const double cx = centre.x;
    const double cy = centre.y;
    const bool status = style == BarStyle::STATUS_WINDOW;
    add(cx - half, cx + half, cy - 5, cy + 5, status ? frame : OUTLINE_BLACK);
    if (status) add(cx - half + 1, cx + half - 1, cy - 4, cy + 4, BAR_INSIDE_GREY);
    // One pixel on each side stays frame: a bar 200 wide centred on x = 100 has 198 inner pixels,
    // and a fraction of 0.25 fills from 1 to 50.5.
    const double left = cx - half + 1;
    const double right = cx + half - 1;
    const double inner = width - 2;
    add(left, left + inner * f, cy - 4, cy + 4, fill);
    // Added after the fill, so where the two shares add up to more than 1 the blocked colour hides
    // the end of the fill.
    add(right - inner * b, right, cy - 4, cy + 4, blocked);
    // A full or empty share gets no separator, since its end lies against the frame, where half
    // the line would spill over the border.
    if (status && f > 0 && f < 1) {
        const double end = left + inner * f;
        add(end - SEPARATOR_HALF_WIDTH, end + SEPARATOR_HALF_WIDTH, cy - 4, cy + 4, frame);
    }
    if (status && b > 0 && b < 1) {
        const double start = right - inner * b;
        add(start - SEPARATOR_HALF_WIDTH, start + SEPARATOR_HALF_WIDTH, cy - 4, cy + 4, frame);
    }
    return out;
}

void drawQuads(const BarQuads& quads) {
    glBegin(GL_QUADS);
    for (int i = 0; i < quads.count; ++i) {
        const Quad& q = quads.quads[i];
        // A share of 0 yields a rectangle without width, which is skipped here.
        if (q.x1 <= q.x0) continue;
        glColor3f(q.color[0], q.color[1], q.color[2]);
        glVertex2d(q.x0, q.y0);
        glVertex2d(q.x1, q.y0);
        glVertex2d(q.x1, q.y1);
        glVertex2d(q.x0, q.y1);
    }
    glEnd();
}

std::string paddedNumber(int32_t value) {
    std::string text = std::to_string(value);
    // The test also protects the unsigned subtraction, which would wrap for longer texts. 42 gets
    // three blanks in front, while 123456 stays as it is.
    if (text.size() < 5) text.insert(0, 5 - text.size(), ' ');
    return text;
}

void drawInfoEntry(const std::string& label, const std::string& value, HexDraw::vec2d position, double width,
                   const Color3& labelColor, const Color3& valueColor) {
    DebugTextDrawer::drawOutlinedText2dLeftAligned(
        label, {static_cast<float>(position.x + 20 - width / 2), static_cast<float>(position.y)}, 0, labelColor);
    DebugTextDrawer::drawOutlinedText2dRightAligned(
        value, {static_cast<float>(position.x - 20 + width / 2), static_cast<float>(position.y)}, 0, valueColor);
}

void drawTabInfoBar(const std::string& label, int32_t current, int32_t maximum, int32_t blocked,
                    HexDraw::vec2d position, double width, const Color3& labelColor, const Color3& barColor) {
    const float y = static_cast<float>(position.y);
    DebugTextDrawer::drawOutlinedText2dLeftAligned(label, {static_cast<float>(position.x + 20 - width / 2), y}, 0,
                                                   labelColor);
    DebugTextDrawer::drawOutlinedText2dRightAligned(paddedNumber(current),
                                                    {static_cast<float>(position.x + width / 2 - 230), y}, 0, barColor);
    // The centre lies 120 px left of the row's right edge, so the bar begins 220 px left of it, 10
    // px after the right-aligned number.
    drawQuads(barQuads({position.x + width / 2 - 120, position.y}, 200, shareOf(current, maximum),
                       shareOf(blocked, maximum), barColor, HexColor::getBlockedBarColor(barColor), OUTLINE_BLACK,
                       BarStyle::TAB));
}

} // namespace ConditionRows
