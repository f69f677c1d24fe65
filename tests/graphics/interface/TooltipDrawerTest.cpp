/*
 * Checks how a tooltip's box is sized from its lines, kept on the screen, and filled with text.
 * The size feeds the placement, and each line's position is then counted down from the box's top,
 * with y growing upwards.
 */
#include "graphics/interface/TooltipDrawer.h"

#include "graphics/interface/InterfaceFixture.h"

namespace {

using TooltipDrawerTest = InterfaceFixture; // 20 font units per character, drawn at half

// The height is 30 px a line plus 5: two lines give 65, none gives 5.
TEST_F(TooltipDrawerTest, BoxFitsTheWidestLineWithMargins) {
    // The wider line is 200 font units (10 characters): 100 px drawn plus 2 × 20.
    const std::vector<TooltipDrawer::Line> lines{{"0123456789"}, {"abc"}};
    EXPECT_EQ(TooltipDrawer::computeSize(lines), (std::pair<int32_t, int32_t>{140, 65}));
    // Empty lines: the margins alone, never the floor of 10.
    EXPECT_EQ(TooltipDrawer::computeSize({{""}, {""}}).first, 40);
    EXPECT_EQ(TooltipDrawer::computeSize({}).second, 5);
}

TEST_F(TooltipDrawerTest, BoxIsPushedBackAtTheRightAndBottomEdgesOnly) {
    const std::vector<TooltipDrawer::Line> lines{{"0123456789"}, {"abc"}}; // 140 × 65
    const HexDraw::vec2d screen{1280, 1024};
    // At x 1200 the box would end at 1340, so it moves left to 1280 - 140 = 1140. A top of 50
    // would put its bottom at -15, so the top rises to 65.
    auto box = TooltipDrawer::placeBox(lines, 1200, 50, screen);
    EXPECT_FLOAT_EQ(box.left, 1140);
    EXPECT_FLOAT_EQ(box.top, 65) << "the bottom rests on the screen's bottom";
    box = TooltipDrawer::placeBox(lines, -30, 2000, screen);
    EXPECT_FLOAT_EQ(box.left, -30) << "no correction at the left";
    EXPECT_FLOAT_EQ(box.top, 2000) << "nor at the top";
    box = TooltipDrawer::placeBox(lines, 1140, 65, screen);
    EXPECT_FLOAT_EQ(box.left, 1140) << "ending exactly at the edge is on screen";
    EXPECT_FLOAT_EQ(box.top, 65);
}

TEST_F(TooltipDrawerTest, LinesStackThirtyPixelsApartCentredOrFromTheLeftMargin) {
    const TooltipDrawer::Line centred{"a", {1, 1, 1}, 0};
    const TooltipDrawer::Line left{"a", {1, 1, 1}, 1};
    auto p = TooltipDrawer::getLinePosition(centred, 0, 100, 500, 141);
    EXPECT_DOUBLE_EQ(p.x, 170); // 100 + 141 / 2 in integers
    EXPECT_DOUBLE_EQ(p.y, 485);
    p = TooltipDrawer::getLinePosition(left, 2, 100, 500, 141);
    EXPECT_DOUBLE_EQ(p.x, 120);
    EXPECT_DOUBLE_EQ(p.y, 425);
}

} // namespace
