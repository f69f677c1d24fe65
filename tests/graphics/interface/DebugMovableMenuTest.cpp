/*
 * Checks how a movable window answers the mouse: focus, dragging, closing, locking and the help
 * tooltip. Each test puts windows into the interface's list, then posts pointer moves and select
 * presses or releases through the fixture, which drains the event bus after each one, so the
 * window's state can be read straight away. A press acts on whatever the preceding move left under
 * the pointer, so the move has to come first. The list runs from front to back, and the interface
 * owns the windows in it.
 */
#include "graphics/interface/DebugMovableMenu.h"

#include "graphics/interface/InterfaceFixture.h"
#include "graphics/interface/TooltipDrawer.h"

#include <cmath>

namespace {

// The texts and the visibility the window reports are public fields, so a test can change them
// after the window has been handed to the interface.
class NamedMenu : public DebugMovableMenu {
public:
    NamedMenu(DebugInterface* interface, bool closeButton) : DebugMovableMenu(nullptr, interface, true, closeButton) {}
    std::string getName() override { return name; }
    std::string getDescription() override { return description; }
    bool isDrawEnabled() const override { return drawEnabled; }
    std::string name = "Status";
    std::string description;
    bool drawEnabled = true;
};

// At 1920 px the texel is 4.0816 px and the close button 18.4 px square; a
// window over 100..310 × 100..310 has its drawn corner at 309.08, the close
// button centred near (299.9, 299.9) and its help mark over 108.2..123.2 ×
// 290.9..305.9 (skin border 3 texels).
class DebugMovableMenuTest : public InterfaceFixture {
protected:
    // Appends the window to the interface's list, so the window opened first lies in front. The
    // interface takes ownership; the returned pointer must not be used once removeClosedMenus()
    // has dropped the window.
    NamedMenu* open(bool closeButton = true) {
        auto menu = std::make_unique<NamedMenu>(interface.get(), closeButton);
        menu->setBorders(100, 310, 100, 310);
        NamedMenu* raw = menu.get();
        interface->getMenus().push_back(std::move(menu));
        return raw;
    }
    static constexpr int32_t CLOSE_X = 300, CLOSE_Y = 300;
    static constexpr int32_t HELP_X = 115, HELP_Y = 298;
    // Clear of both the close button and the help mark, so a press here can start a drag.
    static constexpr int32_t BODY_X = 200, BODY_Y = 200;
};

TEST_F(DebugMovableMenuTest, APressWithoutFocusDoesNothing) {
    NamedMenu* menu = open();
    // The move brings focus and puts the pointer over the button. Only the focus is taken away
    // again, so it is the missing focus that makes the press fail.
    moveMouse(CLOSE_X, CLOSE_Y);
    menu->removeFocus(); // as if a window in front had taken it
    press();
    EXPECT_FALSE(menu->isCloseButtonPressed());
    release();
    EXPECT_FALSE(menu->hasCloseRequest());
}

TEST_F(DebugMovableMenuTest, CloseOnlyOnAReleaseStillOverTheButton) {
    NamedMenu* menu = open();
    moveMouse(CLOSE_X, CLOSE_Y);
    ASSERT_TRUE(menu->isCloseButtonHovered());
    press();
    EXPECT_TRUE(menu->isCloseButtonPressed());
    EXPECT_FALSE(menu->isDragging()) << "a press on the close button starts no drag";
    // Leaving the button before the release cancels the close and clears the pressed state, so the
    // second attempt below starts afresh.
    moveMouse(BODY_X, BODY_Y);
    release();
    EXPECT_FALSE(menu->hasCloseRequest()) << "released elsewhere";
    EXPECT_FALSE(menu->isCloseButtonPressed());
    moveMouse(CLOSE_X, CLOSE_Y);
    press();
    release();
    EXPECT_TRUE(menu->hasCloseRequest());
    interface->removeClosedMenus();
    EXPECT_TRUE(interface->getMenus().empty());
}

TEST_F(DebugMovableMenuTest, WithoutACloseButtonThatCornerNeitherClosesNorDrags) {
    NamedMenu* menu = open(false);
    moveMouse(CLOSE_X, CLOSE_Y);
    press();
    EXPECT_FALSE(menu->isDragging());
    release();
    EXPECT_FALSE(menu->hasCloseRequest());
    // Without a button, its lower edge falls on the drawn top edge, so it takes up no height.
    EXPECT_DOUBLE_EQ(menu->getCloseButtonBotY(), menu->getDrawnMenuMax().y);
}

TEST_F(DebugMovableMenuTest, DragMovesWithThePointerAndSnapsToTheTexelGrid) {
    NamedMenu* menu = open();
    menu->setBorders(100, 300, 120, 220); // 200 × 100
    moveMouse(BODY_X, 170);
    press();
    ASSERT_TRUE(menu->isDragging());
    // The window shifts by the pointer's distance from the press point: 37 px takes 100 to 137 and
    // 300 to 337, with no snapping before the release.
    moveMouse(BODY_X + 37, 170);
    EXPECT_EQ(menu->getMinX(), 137);
    EXPECT_EQ(menu->getMaxX(), 337);
    release();
    // 137 / 4.0816 = 33.57, nearest 34, 34 × texel = 138.78 in single precision.
    EXPECT_EQ(menu->getMinX(), 138);
    EXPECT_EQ(menu->getMaxX(), 338);
    // The y axis snaps too, although the pointer moved only sideways: 120 / 4.0816 = 29.4, nearest
    // 29, 29 × texel = 118.37, cut to 118.
    EXPECT_EQ(menu->getMinY(), static_cast<int32_t>(static_cast<float>(texel() * std::round(120 / texel()))));
    EXPECT_FALSE(menu->isDragging());
}

TEST_F(DebugMovableMenuTest, ADraggedWindowStaysOnTheScreen) {
    NamedMenu* menu = open();
    moveMouse(BODY_X, BODY_Y);
    press();
    moveMouse(-500, -700); // far past the bottom-left corner
    EXPECT_EQ(menu->getMinX(), 0);
    EXPECT_EQ(menu->getMinY(), 0);
    // The 210 px window is stopped as a whole, at 1710..1920 by 870..1080, rather than being
    // squeezed against the edge.
    moveMouse(5000, 5000);
    EXPECT_EQ(menu->getMaxX(), 1920);
    EXPECT_EQ(menu->getMaxY(), 1080);
    release();
    EXPECT_LE(menu->getMaxX(), 1920) << "the snap takes the grid line inside the screen";
    EXPECT_LE(menu->getMaxY(), 1080);
    // The snap may cost less than one texel: 1920 - 4.08 = 1915.92, so the right edge ends at 1916
    // or more.
    EXPECT_GT(menu->getMaxX(), 1920 - texel());
    EXPECT_EQ(menu->getMaxX() - menu->getMinX(), 210);
}

TEST_F(DebugMovableMenuTest, NoDragStartsOverTheWindowsOwnControls) {
    // Stands in for a window whose own control is in use: an override of hasSelection() that
    // returns true is enough to keep a press on the body from starting a drag.
    class BusyMenu : public DebugMovableMenu {
    public:
        using DebugMovableMenu::DebugMovableMenu;
        bool hasSelection() const override { return true; }
    };
    auto menu = std::make_unique<BusyMenu>(nullptr, interface.get(), true, true);
    menu->setBorders(100, 310, 100, 310);
    BusyMenu* raw = menu.get();
    interface->getMenus().push_back(std::move(menu));
    moveMouse(BODY_X, BODY_Y);
    press();
    EXPECT_FALSE(raw->isDragging());
}

TEST_F(DebugMovableMenuTest, ALockedWindowDragsWithoutMovingButStillSnaps) {
    NamedMenu* menu = open();
    menu->setBorders(137, 337, 120, 220);
    menu->setLocked(true);
    moveMouse(200, 170);
    press();
    EXPECT_TRUE(menu->isDragging());
    moveMouse(400, 400);
    EXPECT_EQ(menu->getMinX(), 137);
    release();
    EXPECT_EQ(menu->getMinX(), 138);
}

TEST_F(DebugMovableMenuTest, HelpTooltipAfterThirtyTicksOrAtOnceWhenPinned) {
    NamedMenu* menu = open();
    menu->description = "Shows your health.\nAnd more.\n";
    moveMouse(HELP_X, HELP_Y);
    ASSERT_TRUE(menu->isHelpHovered());
    // The delay must be exceeded, not just reached: the tooltip is still hidden after tick 30 and
    // appears with tick 31.
    for (int i = 0; i < 30; ++i) TickHandler::getInstance()->tick();
    EXPECT_FALSE(menu->isHelpTooltipShown()) << "30 ticks are not enough";
    TickHandler::getInstance()->tick();
    EXPECT_TRUE(menu->isHelpTooltipShown());
    const auto lines = menu->getHelpTooltipLines();
    // One line for the name and two for the description; the line break that ends the description
    // adds no empty fourth line.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "Status");
    EXPECT_EQ(lines[0].color, (std::array<float, 3>{1, 1, 1}));
    EXPECT_EQ(lines[2].text, "And more.");
    EXPECT_EQ(lines[2].color, (std::array<float, 3>{0.75f, 0.75f, 0.75f}));
    EXPECT_EQ(lines[2].anchor, 1);

    moveMouse(BODY_X, BODY_Y);
    EXPECT_FALSE(menu->isHelpTooltipShown());
    moveMouse(HELP_X, HELP_Y);
    EXPECT_FALSE(menu->isHelpTooltipShown()) << "the delay starts again";
    // Pinning skips the delay, so the tooltip shows without a single further tick.
    press();
    EXPECT_TRUE(menu->isHelpPinned());
    EXPECT_TRUE(menu->isHelpTooltipShown());
    EXPECT_FALSE(menu->isDragging()) << "a press on the help mark starts no drag";
    release();
    moveMouse(BODY_X, BODY_Y);
    EXPECT_FALSE(menu->isHelpPinned()) << "leaving the mark unpins it";
}

TEST_F(DebugMovableMenuTest, AnUnnamedWindowStillShowsItsDescription) {
    NamedMenu* menu = open();
    menu->name = "";
    menu->description = "Only this.";
    moveMouse(HELP_X, HELP_Y);
    press();
    const auto lines = menu->getHelpTooltipLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "Only this.");
    // White belongs to the first line, whichever text that is; here the description takes it
    // instead of the grey it has below a name.
    EXPECT_EQ(lines[0].color, (std::array<float, 3>{1, 1, 1}));
}

TEST_F(DebugMovableMenuTest, AHiddenWindowStillTakesFocusAndCanBeDraggedAndClosed) {
    NamedMenu* menu = open();
    menu->drawEnabled = false;
    moveMouse(BODY_X, BODY_Y);
    EXPECT_TRUE(menu->isFocused());
    press();
    EXPECT_TRUE(menu->isDragging());
    // This release snaps the window, which can shift it by about 2 px. The close button is 18.4 px
    // square, so the same fixed point still hits it.
    release();
    moveMouse(CLOSE_X, CLOSE_Y);
    press();
    release();
    EXPECT_TRUE(menu->hasCloseRequest());
}

TEST_F(DebugMovableMenuTest, OnlyTheFrontWindowStartsADrag) {
    NamedMenu* front = open();
    NamedMenu* back = open();
    // The two windows share 150..310 on both axes, and the list order decides which one gets the
    // press.
    back->setBorders(150, 360, 150, 360);
    moveMouse(250, 250); // over both
    press();
    EXPECT_TRUE(front->isDragging());
    EXPECT_FALSE(back->isDragging());
    release();
}

TEST_F(DebugMovableMenuTest, ATitleBarIsNotDraggedUnderAnotherWindow) {
    NamedMenu* menu = open();
    NamedMenu* bar = open(false); // a heads-up band along the top of the screen
    bar->setBorders(0, 1920, 900, 1080);
    moveMouse(BODY_X, BODY_Y);
    press();
    moveMouse(BODY_X, BODY_Y + 580); // the top edge at 890: the title bar still clear
    EXPECT_EQ(menu->getMaxY(), 890);
    moveMouse(BODY_X, BODY_Y + 650); // the title bar would lie under the band
    EXPECT_EQ(menu->getMaxY(), 890) << "the window stays where its title bar can be reached";
    // The position is worked out from the press point, not from the refused move: 100 + 300 = 400
    // and 310 + 500 = 810.
    moveMouse(BODY_X + 300, BODY_Y + 500); // sideways and down again it follows
    EXPECT_EQ(menu->getMinX(), 400);
    EXPECT_EQ(menu->getMaxY(), 810);
    release();
    EXPECT_LE(menu->getMaxY(), 900);
}

} // namespace
