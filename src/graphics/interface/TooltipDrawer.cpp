/*
 * Measures a tooltip's lines, shifts the box to respect the right and bottom screen edges, then
 * draws background and text from that shifted corner. Larger y is higher on the screen, so box.top
 * is the upper edge and successive lines are reached by subtraction. The size, placement and line
 * positions are plain arithmetic, and only the drawing functions issue GL calls.
 */
#include "graphics/interface/TooltipDrawer.h"

#include "graphics/DebugSpriteDrawer.h"
#include "graphics/interface/InterfaceMetrics.h"
#include "graphics/text/DebugTextDrawer.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace TooltipDrawer {

std::pair<int32_t, int32_t> computeSize(const std::vector<Line>& lines) {
    int32_t width = 10;
    for (const auto& line : lines) {
        const float textWidth = InterfaceMetrics::getTextWidth(line.text);
        // A font width of 301 gives floor(150.5) + 40 = 190. Since the margins alone come to 40,
        // the starting 10 survives only for an empty list.
        width = std::max(width, static_cast<int32_t>(std::floor(0.5 * textWidth)) + 2 * TEXT_MARGIN);
    }
    return {width, LINE_HEIGHT * static_cast<int32_t>(lines.size()) + 5};
}

Box placeBox(const std::vector<Line>& lines, float x, float y, HexDraw::vec2d screenSize) {
    const auto [width, height] = computeSize(lines);
    Box box{x, y, width, height};
    if (x + width > screenSize.x) box.left = static_cast<float>(screenSize.x - width);
    // Two lines make a height of 65, so a box asked for at y = 50 would end at -15; its top
    // becomes 65 and its bottom 0.
    if (y - height < 0) box.top = static_cast<float>(height);
    return box;
}

HexDraw::vec2d getLinePosition(const Line& line, int index, float x, float y, int32_t width) {
    // The first line sits 15 below the top and the next at 45, half a line height into each 30 px
    // row.
    const double lineY = y - 15 - LINE_HEIGHT * index;
    if (line.anchor == 0) return {static_cast<double>(x) + width / 2, lineY};
    return {static_cast<double>(x) + TEXT_MARGIN, lineY};
}

void drawTextLines(const std::vector<Line>& lines, float x, float y, int32_t width) {
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto position = getLinePosition(lines[i], static_cast<int>(i), x, y, width);
        DebugTextDrawer::drawOutlinedText2d(lines[i].text,
                                            {static_cast<float>(position.x), static_cast<float>(position.y)}, 0,
                                            lines[i].color, static_cast<DebugTextDrawer::AnchorPos>(lines[i].anchor));
    }
}

void draw(const std::vector<Line>& lines, float x, float y, HexDraw::vec2d screenSize, bool withBackground) {
    if (lines.empty()) return;
    const Box box = placeBox(lines, x, y, screenSize);
    DebugSpriteDrawer* skin = InterfaceMetrics::getSheet(InterfaceMetrics::MENU_SKIN_IMAGE_NAME);
    if (withBackground && skin != nullptr) {
        const double texel = screenSize.x * InterfaceMetrics::TEXEL_PER_WIDTH;
        glPushMatrix();
        // The background is drawn around the origin, so the origin moves to the box's centre
        // first. The matrix is popped before the text, which uses absolute positions.
        glTranslated(box.left + box.width / 2.0, box.top - box.height / 2.0, 0);
        skin->drawMenuBackground(0, 0, box.width, box.height, InterfaceMetrics::getSkinFrameHeight() * texel);
        glPopMatrix();
    }
    drawTextLines(lines, box.left, box.top, box.width);
}

} // namespace TooltipDrawer
