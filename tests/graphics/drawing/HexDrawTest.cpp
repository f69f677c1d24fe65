#include "graphics/drawing/HexDraw.h"
#include "graphics/drawing/HexagonOutlineDrawer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <sstream>

using HexDraw::vec2d;

TEST(HexDrawTest, UnitShapesAreClosedAndHoldTheirExactCorners) {
    EXPECT_EQ(HexDraw::HEX_POINTS[0], (vec2d{1, 0}));
    EXPECT_EQ(HexDraw::HEX_POINTS[1], (vec2d{0.5000000000000001, 0.8660254037844386}));
    EXPECT_EQ(HexDraw::HEX_POINTS[3], (vec2d{-1, 0}));
    EXPECT_EQ(HexDraw::POINTY_TOP_HEX_POINTS[1], (vec2d{-0.8660254037844386, 0.5000000000000001}));
    EXPECT_EQ(HexDraw::POINTY_TOP_HEX_POINTS[3], (vec2d{0, -1}));
    EXPECT_EQ(HexDraw::TRIANGLE_POINTS[1], (vec2d{-0.5, -0.28867513459481287}));
    EXPECT_EQ(HexDraw::PILLAR_SQUARE_POINTS[2], (vec2d{0.3333333333333333, 0.3333333333333333}));
    EXPECT_EQ(HexDraw::WALL_SQUARE_POINTS[0], (vec2d{-0.3333333333333333, -0.8660254037844386}));
    EXPECT_TRUE(std::signbit(HexDraw::HALF_WALL_SQUARE_POINTS[0].y)); // the half wall's zero heights are -0
    EXPECT_EQ(HexDraw::HEX_POINTS.front(), HexDraw::HEX_POINTS.back());
    EXPECT_EQ(HexDraw::POINTY_TOP_HEX_POINTS.front(), HexDraw::POINTY_TOP_HEX_POINTS.back());
    EXPECT_EQ(HexDraw::TRIANGLE_POINTS.front(), HexDraw::TRIANGLE_POINTS.back());
    EXPECT_EQ(HexDraw::HALF_WALL_SQUARE_POINTS.front(), HexDraw::HALF_WALL_SQUARE_POINTS.back());
}

TEST(HexDrawTest, PointInHexagonFollowsTheFlatTopOutline) {
    const vec2d centre{10, 20};
    const double size = 5;
    struct Case {
        vec2d offset; // in units of size
        bool inside;
    };
    const Case cases[] = {
        {{0, 0}, true}, {{0, 0.8}, true}, {{0, 0.9}, false}, {{0, -0.9}, false}, {{0.95, 0}, true}, {{-0.95, 0}, true},
        {{1.2, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.offset);
        EXPECT_EQ(HexDraw::isInHexagon(centre + c.offset * size, centre, size), c.inside);
    }
}

TEST(HexDrawTest, PointsPrintInTheStreamsFormat) {
    std::ostringstream out;
    out << std::fixed << std::setprecision(1) << vec2d{1, 2.25} << HexDraw::vec3d{0, -1, 3};
    EXPECT_EQ(out.str(), "(1.0,2.2)(0.0,-1.0,3.0)");
}

TEST(HexagonOutlineDrawerTest, PartialRingCoversItsFractionOfTheSides) {
    const auto& hex = HexDraw::POINTY_TOP_HEX_POINTS;
    // Exactly a sixth: the first side in full through the interpolation, then stop.
    auto sixth = HexagonOutlineDrawer::partialPointyTopPoints(0.16666666666666666);
    ASSERT_EQ(sixth.size(), 2u);
    EXPECT_NEAR(sixth[1].x, hex[1].x, 1e-12);
    EXPECT_NEAR(sixth[1].y, hex[1].y, 1e-12);

    // Half: from the top corner through the left side to the bottom corner.
    // Subtracting sixths leaves a remainder a rounding above a sixth, so the
    // third side is whole and a zero-length piece of the fourth follows.
    auto half = HexagonOutlineDrawer::partialPointyTopPoints(0.5);
    ASSERT_EQ(half.size(), 5u);
    EXPECT_EQ(half[1], hex[1]);
    EXPECT_EQ(half[2], hex[2]);
    EXPECT_EQ(half[3], hex[3]);
    EXPECT_NEAR(half[4].x, 0, 1e-12);
    EXPECT_NEAR(half[4].y, -1, 1e-12);

    auto none = HexagonOutlineDrawer::partialPointyTopPoints(0);
    ASSERT_EQ(none.size(), 2u);
    EXPECT_EQ(none[0], none[1]);

    auto whole = HexagonOutlineDrawer::partialPointyTopPoints(1.5);
    EXPECT_EQ(whole.size(), 7u);
    EXPECT_EQ(whole.back(), hex[6]);

    // A negative fraction extends the first side's line backwards past the top.
    auto negative = HexagonOutlineDrawer::partialPointyTopPoints(-0.1);
    ASSERT_EQ(negative.size(), 2u);
    EXPECT_GT(negative[1].y, 1.0);
}
