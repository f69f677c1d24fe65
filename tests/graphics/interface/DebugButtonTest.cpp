/*
 * Checks the geometry and state rules of the two button classes. The plain button is set up
 * directly, by centre and size or by four edges, and asked whether a mouse position selects it.
 * The sprite button takes its size from the interface's skin texel, so its tests run on
 * InterfaceFixture and resize the screen.
 */
#include "graphics/interface/DebugButton.h"

#include "graphics/interface/InterfaceFixture.h"
#include "graphics/interface/MenuSpriteButton.h"

namespace {

// Half the size reaches each way from the centre: 40 wide at x = 100 ends at 120, which is already
// outside. A circle takes size.x as its radius and compares squares: 36 + 62.41 = 98.41 is under
// 100.
TEST(DebugButtonTest, RectangleAndCircleHitTestsAreStrict) {
    struct Case {
        DebugButton::ShapeType shape;
        HexDraw::vec2d size;
        HexDraw::vec2d pos;
        HexDraw::vec2d mouse;
        bool selected;
    };
    const Case cases[] = {
        {DebugButton::RECTANGLE, {40, 20}, {100, 100}, {119.9, 109.9}, true},
        {DebugButton::RECTANGLE, {40, 20}, {100, 100}, {120, 100}, false},
        {DebugButton::RECTANGLE, {40, 20}, {100, 100}, {100, 90}, false},
        {DebugButton::CIRCLE, {10, 0}, {0, 0}, {6, 8}, false}, // 100 is not less than 100
        {DebugButton::CIRCLE, {10, 0}, {0, 0}, {6, 7.9}, true},
    };
    for (const auto& c : cases) {
        DebugButton button;
        button.setShape(c.shape);
        button.setSize(c.size);
        button.setPos(c.pos);
        button.setMousePos(c.mouse);
        EXPECT_EQ(button.isSelected(), c.selected) << c.mouse.x << "," << c.mouse.y;
    }
}

TEST(DebugButtonTest, BordersTruncateHalvesTowardZero) {
    DebugButton button;
    button.setBorders(3, 8, -5, 0);
    EXPECT_DOUBLE_EQ(button.getPos().x, 5);
    EXPECT_DOUBLE_EQ(button.getPos().y, -2);
    EXPECT_DOUBLE_EQ(button.getSize().x, 5);
    EXPECT_DOUBLE_EQ(button.getSize().y, 5);
}

TEST(DebugButtonTest, WithoutADrawFunctionNothingIsDrawnButSelectionWorks) {
    DebugButton button;
    button.setBorders(0, 10, 0, 10);
    button.draw();
    button.setMousePos({5, 5});
    EXPECT_TRUE(button.isSelected());
    int drawn = 0;
    DebugButton* seen = nullptr;
    button.setDrawFunction([&](DebugButton* b) {
        ++drawn;
        seen = b;
    });
    button.draw();
    EXPECT_EQ(drawn, 1);
    EXPECT_EQ(seen, &button);
}

using MenuSpriteButtonTest = InterfaceFixture;

TEST_F(MenuSpriteButtonTest, SizeAndCornersFollowHalfTheSkinTexel) {
    MenuSpriteButton button("menu_x_button.png", interface.get());
    // Taken before the resize below, so the last check compares against the wide screen's texel.
    const double t = texel(); // 1920 wide: 4.0816...
    EXPECT_DOUBLE_EQ(button.getSize().x, 9 * t / 2);
    button.setTopRight({500, 500});
    // The corner is given and the centre lies half the size, about 9.18, inside it; y grows
    // upward, so the bottom corner adds instead.
    EXPECT_DOUBLE_EQ(button.getCenter().x, 500 - 9 * t / 4);
    EXPECT_DOUBLE_EQ(button.getCenter().y, 500 - 9 * t / 4);
    EXPECT_TRUE(button.isMouseOn(499, 499));
    EXPECT_FALSE(button.isMouseOn(500, 499)) << "the right edge is outside";
    button.setBotRight({500, 500});
    EXPECT_DOUBLE_EQ(button.getCenter().y, 500 + 9 * t / 4);
    // A narrower screen shrinks the button with the texel.
    interface->setSize(960, 540, 960, 540);
    EXPECT_DOUBLE_EQ(button.getSize().x, 9 * t / 4);
}

TEST_F(MenuSpriteButtonTest, FrameShowsPressedOnlyWhileHovered) {
    MenuSpriteButton button("menu_x_button.png", interface.get());
    EXPECT_EQ(button.getFrameColumn(), 0);
    button.setFocused(true);
    EXPECT_EQ(button.getFrameColumn(), 1);
    button.setHovered(true);
    EXPECT_EQ(button.getFrameColumn(), 2);
    button.setPressed(true);
    EXPECT_EQ(button.getFrameColumn(), 3);
    button.setHovered(false);
    EXPECT_EQ(button.getFrameColumn(), 1) << "still pressed, but the pointer left";
    // Pressed is still set here, yet without hover or focus it shows nothing.
    button.setFocused(false);
    EXPECT_EQ(button.getFrameColumn(), 0);
}

} // namespace
