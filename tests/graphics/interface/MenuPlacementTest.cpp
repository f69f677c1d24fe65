#include "graphics/interface/MenuPlacement.h"

#include <gtest/gtest.h>

namespace {

using MenuPlacement::Area;

constexpr HexDraw::vec2d SCREEN{1000, 800};

TEST(MenuPlacementTest, OverlapIsStrictSoTouchingWindowsAreFree) {
    const Area area{{100, 100}, {100, 100}}; // 50..150
    EXPECT_FALSE(MenuPlacement::overlapsArea({200, 100}, {100, 100}, area)) << "edges exactly adjacent";
    EXPECT_TRUE(MenuPlacement::overlapsArea({199.5, 100}, {100, 100}, area)) << "half a pixel over";
    EXPECT_FALSE(MenuPlacement::overlapsArea({205, 100}, {100, 100}, area)) << "5 px apart";
}

TEST(MenuPlacementTest, WithNothingOpenTheBottomLeftCornerWins) {
    const auto position = MenuPlacement::findBorderPosition(SCREEN, {200, 100}, {});
    ASSERT_TRUE(position);
    EXPECT_DOUBLE_EQ(position->x, 105);
    EXPECT_DOUBLE_EQ(position->y, 55);
}

TEST(MenuPlacementTest, AWindowLargerThanTheScreenGetsNoPosition) {
    EXPECT_FALSE(MenuPlacement::findBorderPosition(SCREEN, {1001, 100}, {}));
    EXPECT_FALSE(MenuPlacement::findBorderPosition(SCREEN, {100, 801}, {}));
    EXPECT_FALSE(MenuPlacement::findDockedPositionNear(SCREEN, {1001, 100}, {}, {500, 400}));
}

TEST(MenuPlacementTest, ANewWindowDocksBesideAnOpenOneAtTheEdge) {
    // The four corners are held by windows; the nearest edge position is beside the first.
    const std::vector<Area> areas{{{105, 55}, {200, 100}}, {{105, 745}, {200, 100}}, {{895, 55}, {200, 100}},
                                  {{895, 745}, {200, 100}}};
    const auto position = MenuPlacement::findBorderPosition(SCREEN, {200, 100}, areas);
    ASSERT_TRUE(position);
    EXPECT_DOUBLE_EQ(position->x, 105);
    EXPECT_DOUBLE_EQ(position->y, 160) << "5 px above the window in the corner, still 5 px from the left edge";
    for (const auto& area : areas) EXPECT_FALSE(MenuPlacement::overlapsArea(*position, {200, 100}, area));
}

TEST(MenuPlacementTest, NearThePointerTheRectangleHoldingItWins) {
    // One window in the middle; the pointer just right of it.
    const std::vector<Area> areas{{{500, 400}, {100, 100}}}; // 450..550 × 350..450
    const auto position = MenuPlacement::findDockedPositionNear(SCREEN, {100, 100}, areas, {560, 400});
    ASSERT_TRUE(position);
    // Beside the window on its right (605), vertically at the pointer's y (docked by its side).
    EXPECT_DOUBLE_EQ(position->x, 605);
    EXPECT_DOUBLE_EQ(position->y, 400);
}

TEST(MenuPlacementTest, AFreeSpotUnderThePointerThatTouchesNothingIsNotChosen) {
    const auto position = MenuPlacement::findDockedPositionNear(SCREEN, {100, 100}, {}, {500, 400});
    ASSERT_TRUE(position);
    // (500, 400) docks to nothing; the bottom and top edges at x 500 are
    // nearest (295 px), the bottom one comes first.
    EXPECT_DOUBLE_EQ(position->x, 500);
    EXPECT_DOUBLE_EQ(position->y, 55);
}

TEST(MenuPlacementTest, AmongCandidatesHoldingThePointerTheNearerCentreWins) {
    const std::vector<Area> areas{{{300, 400}, {100, 100}}}; // 250..350 × 350..450
    // Both (455, 500), right of the window, and (360, 555), above it, hold the
    // pointer; the second comes later in candidate order but its centre is nearer.
    const auto position = MenuPlacement::findDockedPositionNear(SCREEN, {200, 200}, areas, {360, 500});
    ASSERT_TRUE(position);
    EXPECT_DOUBLE_EQ(position->x, 360);
    EXPECT_DOUBLE_EQ(position->y, 555);
}

} // namespace
