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

namespace {

// The heads-up windows of a 1200 x 675 screen: ability bar, window selector,
// status and inventory column, minimap, training, frame rate and console.
std::vector<Area> headsUpAt1200x675() {
    const auto rect = [](double minX, double maxX, double minY, double maxY) {
        return Area{{(minX + maxX) / 2, (minY + maxY) / 2}, {maxX - minX, maxY - minY}};
    };
    return {rect(200, 1000, 575, 665), rect(995, 1195, 620, 670), rect(995, 1195, 350, 610),
            rect(995, 1195, 60, 340),  rect(5, 205, 470, 670),    rect(5, 205, 10, 210),
            rect(995, 1195, 5, 30),    rect(300, 985, 10, 160)};
}

TEST(MenuPlacementTest, AWindowWithNoFreeDockKeepsItsTitleBarOnTheScreenAndClearOfEveryWindow) {
    const HexDraw::vec2d screen{1200, 675};
    const std::vector<Area> areas = headsUpAt1200x675();
    for (const HexDraw::vec2d size : {HexDraw::vec2d{520, 565}, HexDraw::vec2d{800, 660}}) {
        SCOPED_TRACE(::testing::Message() << size.x << " x " << size.y);
        ASSERT_FALSE(MenuPlacement::findBorderPosition(screen, size, areas)) << "no free docked place";
        const HexDraw::vec2d c = MenuPlacement::findTitleBarFreePosition(screen, size, areas);
        EXPECT_TRUE(MenuPlacement::isTitleBarFree(screen, size, areas, c)) << c.x << ", " << c.y;
        EXPECT_LE(c.y + size.y / 2, screen.y);
        EXPECT_GE(c.x - size.x / 2, 0);
        EXPECT_LE(c.x + size.x / 2, screen.x);
    }
    // The crafting window's old place, the screen centre, has its title bar under the ability bar.
    EXPECT_FALSE(MenuPlacement::isTitleBarFree(screen, {520, 565}, areas, {600, 337.5}));
}

TEST(MenuPlacementTest, ATitleBarOffTheScreenOrUnderAWindowIsNotFree) {
    const std::vector<Area> band{{{500, 790}, {1000, 20}}}; // 780..800 along the top
    EXPECT_TRUE(MenuPlacement::isTitleBarFree(SCREEN, {200, 100}, band, {500, 720})) << "top at 770";
    EXPECT_FALSE(MenuPlacement::isTitleBarFree(SCREEN, {200, 100}, band, {500, 740})) << "top at 790";
    EXPECT_FALSE(MenuPlacement::isTitleBarFree(SCREEN, {200, 100}, {}, {500, 760})) << "top at 810, off the screen";
    EXPECT_FALSE(MenuPlacement::isTitleBarFree(SCREEN, {200, 100}, {}, {950, 400})) << "the close button off the right";
    EXPECT_TRUE(MenuPlacement::isTitleBarFree(SCREEN, {200, 100}, {{{500, 400}, {0, 0}}}, {500, 400}))
        << "a window of no size blocks nothing";
}

} // namespace
