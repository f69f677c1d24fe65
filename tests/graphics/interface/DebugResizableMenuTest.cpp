/*
 * Checks how a window is resized by its edges and which cursor it asks for meanwhile. A pointer
 * move near an edge posts a cursor request, a press there grabs the edge, further moves set new
 * borders, and a release lets go. The fixture keeps the cursor requests it sees on the event bus,
 * and the recording window keeps the borders it is given, so tests can check the order of changes
 * as well as the result. A press away from the edges falls through to the ordinary window drag.
 */
#include "graphics/interface/DebugResizableMenu.h"

#include "graphics/interface/InterfaceFixture.h"

namespace {

// Records every four-integer setBorders it receives, as the console and the battle list re-lay out from it.
class RecordingMenu : public DebugResizableMenu {
public:
    explicit RecordingMenu(DebugInterface* interface) : DebugResizableMenu(nullptr, interface, true, true) {}
    using DebugResizableMenu::setBorders;
    // Records the call before passing it on, so the list shows the borders as they were asked for,
    // in order.
    void setBorders(int32_t minX, int32_t maxX, int32_t minY, int32_t maxY) override {
        calls.push_back({minX, maxX, minY, maxY});
        DebugResizableMenu::setBorders(minX, maxX, minY, maxY);
    }
    std::vector<std::array<int32_t, 4>> calls;
};

struct CursorRequest {
    int32_t type;
    uint64_t requester;
    bool operator==(const CursorRequest&) const = default;
};

// A window over 100..400 × 100..300.
class DebugResizableMenuTest : public InterfaceFixture {
protected:
    void SetUp() override {
        // The base set-up comes first because it resets the bus and clears the kept subscriptions;
        // a capture made before it would be lost.
        InterfaceFixture::SetUp();
        capture(HexEvent::CURSOR_UPDATE_EVENT, [this](HexEvent* event) {
            cursors.push_back({event->getValue<int32_t>(HexEvent::CURSOR_TYPE),
                               event->getValue<uint64_t>(HexEvent::REQUESTER_ID)});
        });
        menu = open(100, 400, 100, 300);
    }
    RecordingMenu* open(int32_t minX, int32_t maxX, int32_t minY, int32_t maxY) {
        auto made = std::make_unique<RecordingMenu>(interface.get());
        made->setBorders(minX, maxX, minY, maxY);
        // Drops the initial placement, so that only later border changes are counted.
        made->calls.clear();
        RecordingMenu* raw = made.get();
        interface->getMenus().push_back(std::move(made));
        return raw;
    }
    // Gives -1 while no request has been recorded, so a missing request does not pass for a cursor
    // type.
    int32_t lastCursor() const { return cursors.empty() ? -1 : cursors.back().type; }

    RecordingMenu* menu = nullptr;
    std::vector<CursorRequest> cursors;
};

TEST_F(DebugResizableMenuTest, HoverAsksForTheResizeCursorOfTheEdge) {
    struct Case {
        int32_t x, y;
        int32_t cursor;
        bool hovered;
    };
    // The cases run in order on the same window, and none of them presses a button, so its borders
    // stay the same throughout.
    const Case cases[] = {
        {102, 200, DebugResizableMenu::CURSOR_HORIZONTAL_RESIZE, true}, // left edge
        {398, 200, DebugResizableMenu::CURSOR_HORIZONTAL_RESIZE, true}, // right edge
        {250, 296, DebugResizableMenu::CURSOR_VERTICAL_RESIZE, true},   // top edge
        {250, 105, DebugResizableMenu::CURSOR_VERTICAL_RESIZE, true},   // bottom edge, 5 px in
        {250, 106, DebugResizableMenu::CURSOR_ARROW, false},            // 6 px in: no longer near
        {102, 298, DebugResizableMenu::CURSOR_HORIZONTAL_RESIZE, true}, // corner: horizontal wins
        {250, 200, DebugResizableMenu::CURSOR_ARROW, false},            // the middle
        {600, 200, DebugResizableMenu::CURSOR_ARROW, false},            // outside: no focus
    };
    for (const auto& c : cases) {
        moveMouse(c.x, c.y);
        EXPECT_EQ(lastCursor(), c.cursor) << c.x << "," << c.y;
        EXPECT_EQ(menu->isEdgeHovered(), c.hovered) << c.x << "," << c.y;
        EXPECT_EQ(cursors.back().requester, menu->getId());
    }
}

TEST_F(DebugResizableMenuTest, ACornerGrabsBothEdgesAndMovesThemLeftFirst) {
    moveMouse(102, 298);
    press();
    EXPECT_TRUE(menu->isLeftGrabbed());
    EXPECT_TRUE(menu->isTopGrabbed());
    EXPECT_FALSE(menu->isRightGrabbed());
    EXPECT_FALSE(menu->isDragging()) << "a press in a grab zone resizes instead of moving";
    EXPECT_EQ(lastCursor(), DebugResizableMenu::CURSOR_HORIZONTAL_RESIZE);
    menu->calls.clear();
    // The grab point lay 2 px inside both edges, and that gap is kept: the left edge goes to 92 -
    // 2 = 90 and the top edge to 318 + 2 = 320. The second call already carries the new left edge.
    moveMouse(92, 318);
    ASSERT_EQ(menu->calls.size(), 2u);
    EXPECT_EQ(menu->calls[0], (std::array<int32_t, 4>{90, 400, 100, 300}));
    EXPECT_EQ(menu->calls[1], (std::array<int32_t, 4>{90, 400, 100, 320}));
    release();
    EXPECT_EQ(lastCursor(), DebugResizableMenu::CURSOR_ARROW);
    EXPECT_FALSE(menu->isLeftGrabbed());
}

TEST_F(DebugResizableMenuTest, APressInTheMiddleGrabsNothingAndDragsTheWindow) {
    moveMouse(250, 200);
    cursors.clear();
    press();
    // Even a press that grabs nothing posts exactly one cursor request. With no edge grabbed
    // hasSelection() is false, which leaves the press free to start a drag.
    EXPECT_EQ(cursors, (std::vector<CursorRequest>{{0, menu->getId()}}));
    EXPECT_FALSE(menu->hasSelection());
    EXPECT_TRUE(menu->isDragging());
}

TEST_F(DebugResizableMenuTest, TheGrabbedEdgeFollowsThePointerOutsideTheWindowUntilTheRelease) {
    moveMouse(398, 200);
    press();
    ASSERT_TRUE(menu->isRightGrabbed());
    // The pointer is now outside the window, yet the grab holds. The 2 px gap from the press is
    // kept, so the edge lands at 700 + 2 = 702.
    moveMouse(700, 900);
    EXPECT_EQ(menu->getMaxX(), 702);
    EXPECT_EQ(menu->getMinX(), 100);
    EXPECT_EQ(menu->getMaxY(), 300) << "a side edge moves in x only";
    // Letting go of an edge does not snap the window as the end of a drag does, so 702 stands.
    release();
    moveMouse(800, 900);
    EXPECT_EQ(menu->getMaxX(), 702);
}

TEST_F(DebugResizableMenuTest, NoEdgeIsDraggedBelowTheMinimumSize) {
    struct Case {
        int32_t x, y;      // grab point
        int32_t toX, toY;  // far past the opposite edge
    };
    const Case cases[] = {{102, 200, 1000, 200}, {398, 200, -500, 200}, {250, 298, 250, -500}, {250, 102, 250, 1000}};
    for (const auto& c : cases) {
        // Each case leaves the window shrunk, so it is put back before the next edge is grabbed.
        menu->setBorders(100, 400, 100, 300);
        moveMouse(c.x, c.y);
        press();
        moveMouse(c.toX, c.toY);
        // An x of 250 marks the top and bottom cases, where the width stays 300 and the height
        // shrinks; in the side cases it is the other way round. Without the limit the first case
        // would put the left edge at 1002, far beyond the right edge at 400.
        EXPECT_EQ(menu->getMaxX() - menu->getMinX(), c.x == 250 ? 300 : DebugResizableMenu::MINIMUM_SIZE);
        EXPECT_EQ(menu->getMaxY() - menu->getMinY(), c.x == 250 ? DebugResizableMenu::MINIMUM_SIZE : 200);
        EXPECT_GT(menu->getSize().x, 0);
        EXPECT_GT(menu->getSize().y, 0);
        release();
    }
}

TEST_F(DebugResizableMenuTest, TheTopEdgeIsNotPulledOffTheScreen) {
    moveMouse(250, 298);
    press();
    ASSERT_TRUE(menu->isTopGrabbed());
    moveMouse(250, 900);
    EXPECT_EQ(menu->getMaxY(), 902);
    // This asks for a top edge at 5002 on a screen 1080 px high. The step is refused as a whole,
    // not cut down to 1080, so the last accepted value of 902 remains.
    moveMouse(250, 5000); // the title bar would leave the screen
    EXPECT_EQ(menu->getMaxY(), 902) << "the top edge stays where the close button can be reached";
    EXPECT_EQ(menu->getMinY(), 100);
    release();
}

TEST_F(DebugResizableMenuTest, ALockedWindowGrabsButNeitherMovesNorHovers) {
    menu->setLocked(true);
    cursors.clear();
    moveMouse(398, 200);
    EXPECT_TRUE(cursors.empty()) << "no cursor change while locked";
    // The lock silences hovering only: the press still grabs the edge and asks for its cursor,
    // while the move that follows changes no border.
    press();
    EXPECT_TRUE(menu->isRightGrabbed());
    EXPECT_EQ(lastCursor(), DebugResizableMenu::CURSOR_HORIZONTAL_RESIZE);
    moveMouse(500, 200);
    EXPECT_EQ(menu->getMaxX(), 400);
    release();
    EXPECT_EQ(lastCursor(), DebugResizableMenu::CURSOR_ARROW);
}

TEST_F(DebugResizableMenuTest, EveryResizableWindowLetsTheCursorGoOnARelease) {
    // Lies away from the pointer and so has no focus, yet it answers the release as well. The
    // requests arrive in list order.
    RecordingMenu* other = open(600, 800, 600, 800);
    moveMouse(250, 200);
    cursors.clear();
    release();
    ASSERT_EQ(cursors.size(), 2u);
    EXPECT_EQ(cursors[0], (CursorRequest{0, menu->getId()}));
    EXPECT_EQ(cursors[1], (CursorRequest{0, other->getId()}));
}

TEST_F(DebugResizableMenuTest, AnEdgeCoveredByAWindowInFrontCannotBeGrabbed) {
    auto cover = std::make_unique<DebugMovableMenu>(nullptr, interface.get(), true, true);
    // The cover spans y 150..250, so the same edge is hidden at y 200 and free at y 280.
    cover->setBorders(350, 500, 150, 250); // over the right edge's middle
    interface->getMenus().insert(interface->getMenus().begin(), std::move(cover));
    moveMouse(398, 200);
    EXPECT_FALSE(menu->isFocused());
    EXPECT_FALSE(menu->isEdgeHovered());
    press();
    EXPECT_FALSE(menu->isRightGrabbed());
    // The press went to the cover in front. It has to be released before the pointer moves on, or
    // the cover could be dragged along over the free part of the edge.
    release();
    moveMouse(398, 280); // the uncovered part of the same edge
    press();
    EXPECT_TRUE(menu->isRightGrabbed());
    release();
}

TEST_F(DebugResizableMenuTest, AWindowClosedWhileHoveringAnEdgeReleasesItsCursor) {
    moveMouse(398, 200);
    ASSERT_EQ(lastCursor(), DebugResizableMenu::CURSOR_HORIZONTAL_RESIZE);
    // Copied beforehand, because the window is gone after removeClosedMenus() and menu no longer
    // points to anything.
    const uint64_t id = menu->getId();
    menu->setCloseRequest();
    interface->removeClosedMenus();
    // The request is posted outside a fixture input call, so nothing has drained the bus for it
    // yet.
    drain();
    EXPECT_EQ(cursors.back(), (CursorRequest{0, id}));
}

} // namespace
