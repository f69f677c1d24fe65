// The condition bar's quads: where the fill and the blocked share lie, when
// separators are drawn, the two styles, and that a bar without a maximum or
// with values out of range stays inside its frame.
#include "graphics/status/ConditionRows.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using ConditionRows::BarStyle;
using ConditionRows::Color3;

// Three distinct colours let the tests tell by colour alone which quad is which. FRAME is not
// black, so the tab style's black frame cannot be mistaken for it.
constexpr Color3 FILL{0, 0.7f, 0};
constexpr Color3 BLOCKED{0, 0.35f, 0};
constexpr Color3 FRAME{0.3f, 0.3f, 0.3f};

// Centre (100, 50) and width 122 put the frame at x 39 to 161. A border of 1 leaves 40 to 160
// inside, so a full share is 120 units.
ConditionRows::BarQuads bar(double f, double b, BarStyle style = BarStyle::STATUS_WINDOW) {
    return ConditionRows::barQuads({100, 50}, 122, f, b, FILL, BLOCKED, FRAME, style);
}

TEST(ConditionRowsTest, ThirtyOfFortyWithTenBlockedFillsThreeQuartersAndBlocksTheRest) {
    const auto q = bar(ConditionRows::shareOf(30, 40), ConditionRows::shareOf(10, 40));
    ASSERT_EQ(q.count, 6);
    // Frame, grey inside, fill, blocked, then the two separators at the same place.
    EXPECT_DOUBLE_EQ(q.quads[0].x0, 39);
    EXPECT_DOUBLE_EQ(q.quads[0].x1, 161);
    EXPECT_DOUBLE_EQ(q.quads[0].y0, 45);
    EXPECT_DOUBLE_EQ(q.quads[0].y1, 55);
    EXPECT_EQ(q.quads[0].color, FRAME);
    EXPECT_EQ(q.quads[1].color, ConditionRows::BAR_INSIDE_GREY);
    // The fill grows from the left: 0.75 * 120 = 90, from 40 to 130.
    EXPECT_DOUBLE_EQ(q.quads[2].x0, 40);
    EXPECT_DOUBLE_EQ(q.quads[2].x1, 130);
    EXPECT_EQ(q.quads[2].color, FILL);
    // The blocked share is 0.25 * 120 = 30 and ends at the inside's right edge, so it meets the
    // fill at 130.
    EXPECT_DOUBLE_EQ(q.quads[3].x0, 130);
    EXPECT_DOUBLE_EQ(q.quads[3].x1, 160);
    EXPECT_EQ(q.quads[3].color, BLOCKED);
    // Each separator is 1.5 wide, centred on its boundary at 130.
    for (int i : {4, 5}) {
        EXPECT_DOUBLE_EQ(q.quads[i].x0, 129.25);
        EXPECT_DOUBLE_EQ(q.quads[i].x1, 130.75);
        EXPECT_EQ(q.quads[i].color, FRAME);
    }
    // Padding is to five characters, the minus sign included; longer numbers are not cut.
    EXPECT_EQ(ConditionRows::paddedNumber(30), "   30");
    EXPECT_EQ(ConditionRows::paddedNumber(-5), "   -5");
    EXPECT_EQ(ConditionRows::paddedNumber(1234567), "1234567");
}

TEST(ConditionRowsTest, FullAndEmptyBarsHaveNoSeparatorAndTheTabStyleHasNoneAtAll) {
    // Fill and blocked quads are counted even at zero width, so only the separators drop out.
    EXPECT_EQ(bar(1, 0).count, 4);
    EXPECT_EQ(bar(0, 0).count, 4);
    const auto tab = bar(0.5, 0.25, BarStyle::TAB);
    ASSERT_EQ(tab.count, 3) << "black frame, fill, blocked: the empty middle shows the frame";
    EXPECT_EQ(tab.quads[0].color, (Color3{0, 0, 0}));
    EXPECT_EQ(tab.quads[1].color, FILL);
}

TEST(ConditionRowsTest, ABarWithoutAMaximumOrBeyondItStaysInsideItsFrame) {
    struct Case {
        int32_t value, maximum;
        double share;
    };
    // A maximum of zero or less gives 0; otherwise the quotient is clamped, as 30 / 20 = 1.5
    // becomes 1.
    for (const Case& c : {Case{5, 0, 0}, Case{0, 0, 0}, Case{-3, 20, 0}, Case{30, 20, 1}, Case{5, -4, 0},
                          Case{10, 40, 0.25}}) {
        const double share = ConditionRows::shareOf(c.value, c.maximum);
        EXPECT_FALSE(std::isnan(share));
        EXPECT_DOUBLE_EQ(share, c.share) << c.value << " of " << c.maximum;
    }
    // These shares bypass shareOf, so barQuads itself has to bound them: 7 * 120 = 840 would reach
    // far outside the frame.
    const auto q = bar(std::nan(""), 7);
    for (int i = 0; i < q.count; ++i) {
        EXPECT_GE(q.quads[i].x0, 39);
        EXPECT_LE(q.quads[i].x1, 161);
        EXPECT_FALSE(std::isnan(q.quads[i].x0) || std::isnan(q.quads[i].x1));
    }
}

} // namespace
