/*
 * Turns a fraction into the corner points of a partly drawn hexagon outline and sends them to
 * OpenGL as one connected line strip.
 */
#include "graphics/drawing/HexagonOutlineDrawer.h"

#include <GL/glew.h>

namespace HexagonOutlineDrawer {

std::vector<HexDraw::vec2d> partialPointyTopPoints(double fraction) {
    constexpr double SIXTH = 0.16666666666666666;
    const auto& points = HexDraw::POINTY_TOP_HEX_POINTS;
    std::vector<HexDraw::vec2d> strip{points[0]};
    double remaining = fraction;
    for (size_t i = 1; i < points.size(); ++i) {
        if (remaining > SIXTH) {
            strip.push_back(points[i]);
            remaining -= SIXTH;
        } else {
            // For 0.25 the first side uses up a sixth and leaves 0.0833; times 6 that is t = 0.5,
            // so the strip ends midway along the second side.
            double t = remaining * 6;
            strip.push_back(points[i] * t + points[i - 1] * (1 - t));
            break;
        }
    }
    return strip;
}

void drawPartialPointyTop(double fraction) {
    glBegin(GL_LINE_STRIP);
    for (const HexDraw::vec2d& p : partialPointyTopPoints(fraction))
        glVertex3f(static_cast<float>(p.x), static_cast<float>(p.y), 0.0f);
    glEnd();
}

} // namespace HexagonOutlineDrawer
