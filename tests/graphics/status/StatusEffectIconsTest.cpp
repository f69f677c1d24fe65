// The effect icons as computations: grouping by icon, the offset-row layout
// and the remaining-time ring.
#include "graphics/status/StatusEffectIcons.h"

#include <gtest/gtest.h>

namespace {

using namespace StatusEffectIcons;

// Builds an icon effect. An end of 0 makes it permanent, and an icon id of 0 makes it one without
// an icon.
HexCreature::StatEffect effect(uint64_t icon, uint32_t start = 0, uint32_t end = 0) {
    HexCreature::StatEffect e;
    e.type = HexCreature::STAT_ICON;
    e.iconId = icon;
    e.startTick = start;
    e.endTick = end;
    return e;
}

TEST(StatusEffectIconsTest, EffectsGroupByIconInOrderOfFirstAppearanceAndIconlessOnesAreLeftOut) {
    // The map is walked by ascending source id: icon 50 appears first at source 1 and 40 only at
    // source 3, so 50 leads although its id is larger. Source 4 joins the first group.
    const std::map<uint64_t, HexCreature::StatEffect> effects{
        {1, effect(50)}, {2, effect(0)}, {3, effect(40)}, {4, effect(50)}};
    const auto groups = buildIconGroups(effects);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].iconId, 50u);
    ASSERT_EQ(groups[0].effects.size(), 2u);
    EXPECT_EQ(groups[0].effects[0].first, 1u);
    EXPECT_EQ(groups[0].effects[1].first, 4u);
    EXPECT_EQ(groups[1].iconId, 40u);
    EXPECT_TRUE(buildIconGroups({}).empty());
}

TEST(StatusEffectIconsTest, TenIconsInAWindowTwoHundredWideMakeARowOfSevenAndACentredRowOfThree) {
    // Positions are relative to the middle of the first row, and y falls with each row.
    const auto p = layoutEffectIcons(10, 200);
    ASSERT_EQ(p.size(), 10u);
    for (int j = 0; j < 7; ++j) {
        EXPECT_NEAR(p[j].x, (j - 3) * 25.784, 1e-9);
        EXPECT_EQ(p[j].y, 0);
    }
    // The second row sits at -1.5, -0.5 and 0.5 spacings, in the gaps of the row above. The row
    // step of 22.328944 is 0.866 of the spacing 25.784, so neighbours in different rows are about
    // as far apart as those in one row.
    EXPECT_NEAR(p[7].x, -38.676, 1e-9);
    EXPECT_NEAR(p[8].x, -12.892, 1e-9);
    EXPECT_NEAR(p[9].x, 12.892, 1e-9);
    EXPECT_NEAR(p[9].y, -22.328944, 1e-12);
    EXPECT_NEAR(extraHeight(10, 200), 22.328944, 1e-12);
    EXPECT_EQ(extraHeight(0, 200), 0);
    // The 14th icon opens the third row, two steps down.
    EXPECT_NEAR(layoutEffectIcons(14, 200).back().y, -2 * 22.328944, 1e-9) << "7 + 6, then one more row";
}

TEST(StatusEffectIconsTest, ANarrowWindowStacksOneIconPerRowAtTheCentre) {
    // Even a width of 0 must leave one icon per row, and such rows get no half-spacing shift.
    for (double width : {56.0, 30.0, 0.0}) {
        const auto p = layoutEffectIcons(3, width);
        ASSERT_EQ(p.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(p[i].x, 0) << width;
            EXPECT_NEAR(p[i].y, -i * 22.328944, 1e-9);
        }
    }
}

TEST(StatusEffectIconsTest, TheRingFollowsTheLongestEffectAndAPermanentOneHasNone) {
    // The second effect ends last and sets the ring, running from 100 to 300: at 250 there are 50
    // of 200 ticks left, 0.25, although the first effect is already over.
    IconGroup group{7, {{1, effect(7, 100, 200)}, {2, effect(7, 100, 300)}}};
    EXPECT_DOUBLE_EQ(*ringFraction(group, 100), 1);
    EXPECT_DOUBLE_EQ(*ringFraction(group, 250), 0.25);
    EXPECT_DOUBLE_EQ(*ringFraction(group, 300), 0);
    EXPECT_DOUBLE_EQ(*ringFraction(group, 400), 0) << "past its end: clamped, not negative";
    EXPECT_DOUBLE_EQ(*ringFraction(group, 50), 1) << "before its start: clamped";
    // An end of 0 must not be read as the earliest end: one effect without end takes the ring from
    // the whole group.
    group.effects.push_back({3, effect(7, 0, 0)});
    EXPECT_FALSE(ringFraction(group, 150)) << "one permanent effect: no ring";
    // Start and end are equal, so there is no length to divide the remaining time by.
    EXPECT_FALSE(ringFraction(IconGroup{7, {{1, effect(7, 200, 200)}}}, 150)) << "no duration";
}

} // namespace
