#include "graphics/interface/DebugInterface.h"

#include "graphics/GlTestContext.h"
#include "graphics/interface/DebugMovableMenu.h"
#include "graphics/interface/InterfaceFixture.h"

#include <GL/gl.h>

#include <array>

namespace {

// A window that only records how often it is destroyed and whether it wants to close.
class ProbeMenu : public DebugInterfaceMenuI {
public:
    ProbeMenu(int* destroyed, bool occupies = true) : DebugInterfaceMenuI(nullptr, occupies), destroyed(destroyed) {}
    ~ProbeMenu() override {
        if (destroyed) ++*destroyed;
    }
    bool hasCloseRequest() override { return closing; }
    bool closing = false;
    int* destroyed;
};

// A window that fills its area with one colour; one that stands for words
// over the world draws under the other windows.
class FilledMenu : public DebugInterfaceMenuI {
public:
    FilledMenu(std::array<float, 3> colour, bool overWorld)
        : DebugInterfaceMenuI(nullptr, false), colour(colour), overWorld(overWorld) {}
    void draw() override {
        glColor3f(colour[0], colour[1], colour[2]);
        glRecti(minX, minY, maxX, maxY);
    }
    bool drawsUnderWindows() const override { return overWorld; }

private:
    std::array<float, 3> colour;
    bool overWorld;
};

// An interface whose layout is two windows, as a stand-in for the heads-up
// layout: like it, it takes back the windows a resize keeps.
class TwoWindowInterface : public DebugInterface {
public:
    TwoWindowInterface(int* destroyed) : DebugInterface(0, nullptr, nullptr), destroyed(destroyed) {}
    int builds = 0;

protected:
    void buildLayout() override {
        ++builds;
        const auto isProbe = [](const DebugInterfaceMenuI* menu) { return dynamic_cast<const ProbeMenu*>(menu); };
        for (int i = 0; i < 2; ++i) {
            std::unique_ptr<DebugInterfaceMenuI> menu = takeKeptWindow(isProbe);
            if (!menu) menu = std::make_unique<ProbeMenu>(destroyed);
            const auto size = static_cast<int32_t>(getSize().x / 8);
            menu->setBorders(10, 10 + size, 10, 10 + size);
            menus.push_back(std::move(menu));
        }
    }

private:
    int* destroyed;
};

class DebugInterfaceTest : public InterfaceFixture {
protected:
    ProbeMenu* addMenu(int32_t minX, int32_t maxX, int32_t minY, int32_t maxY) {
        auto menu = std::make_unique<ProbeMenu>(&destroyed);
        menu->setBorders(minX, maxX, minY, maxY);
        ProbeMenu* raw = menu.get();
        interface->getMenus().push_back(std::move(menu));
        return raw;
    }
    int destroyed = 0;
};

TEST_F(DebugInterfaceTest, AreaKeepsCentreAndSizeInStepWithTheEdges) {
    ProbeMenu menu(nullptr);
    menu.setBorders(HexDraw::vec2d{100.5, 50}, HexDraw::vec2d{41, 20});
    EXPECT_EQ(menu.getMinX(), 80); // 80.0 and 120.99 truncated
    EXPECT_EQ(menu.getMaxX(), 121);
    EXPECT_EQ(menu.getMinY(), 40);
    EXPECT_EQ(menu.getMaxY(), 60);
    EXPECT_DOUBLE_EQ(menu.getCenter().x, 100.5);
    EXPECT_DOUBLE_EQ(menu.getSize().x, 41);
    ProbeMenu other(nullptr);
    EXPECT_GT(other.getId(), menu.getId()) << "every window takes a fresh id";
}

TEST_F(DebugInterfaceTest, FocusGoesToTheFrontMostWindowUnderThePointer) {
    ProbeMenu* front = addMenu(0, 200, 0, 200);
    ProbeMenu* back = addMenu(100, 300, 100, 300);
    moveMouse(150, 150); // over both
    EXPECT_TRUE(front->isFocused());
    EXPECT_FALSE(back->isFocused()) << "the window behind loses its focus though the pointer is over it";
    moveMouse(250, 250); // over the back one only
    EXPECT_FALSE(front->isFocused());
    EXPECT_TRUE(back->isFocused());
    moveMouse(200, 150); // on the front one's right edge: outside it, inside the back one
    EXPECT_FALSE(front->isFocused());
    EXPECT_TRUE(back->isFocused());
}

TEST_F(DebugInterfaceTest, AZeroSizedWindowNeverTakesTheFocus) {
    ProbeMenu* empty = addMenu(50, 50, 50, 50);
    moveMouse(50, 50);
    EXPECT_FALSE(empty->isFocused());
    EXPECT_FALSE(interface->isMouseOverMenu());
}

TEST_F(DebugInterfaceTest, MouseOverMenuIsPostedOnlyWhenItChanges) {
    std::vector<bool> posted;
    capture(HexEvent::MOUSE_OVER_MENU_EVENT,
            [&posted](HexEvent* event) { posted.push_back(event->getValue<bool>(HexEvent::VALID)); });
    addMenu(0, 100, 0, 100);
    // No creature is controlled: the windows are not drawn but still take the focus.
    ASSERT_EQ(interface->getControlledCreatureId(), 0u);
    moveMouse(50, 50);
    moveMouse(60, 60);
    moveMouse(500, 500);
    moveMouse(600, 600);
    moveMouse(10, 10);
    EXPECT_EQ(posted, (std::vector<bool>{true, false, true}));
}

TEST_F(DebugInterfaceTest, NeighboursClosingInTheSameFrameAreAllRemoved) {
    ProbeMenu* first = addMenu(0, 10, 0, 10);
    ProbeMenu* second = addMenu(0, 10, 0, 10);
    addMenu(0, 10, 0, 10);
    first->closing = true;
    second->closing = true;
    interface->removeClosedMenus();
    EXPECT_EQ(interface->getMenus().size(), 1u);
    EXPECT_EQ(destroyed, 2);
}

TEST_F(DebugInterfaceTest, AWindowClosedWhileHoveredLeavesNothingBehind) {
    auto menu = std::make_unique<DebugMovableMenu>(nullptr, interface.get(), true, true);
    menu->setBorders(100, 300, 100, 300);
    DebugMovableMenu* raw = menu.get();
    interface->getMenus().push_back(std::move(menu));
    moveMouse(200, 200);
    ASSERT_TRUE(raw->isFocused());
    press(); // starts a drag
    ASSERT_TRUE(raw->isDragging());
    raw->setCloseRequest();
    interface->removeClosedMenus();
    ASSERT_TRUE(interface->getMenus().empty());
    // The closed window's handlers are gone with it: events after it reach nobody stale.
    moveMouse(210, 210);
    release();
    EXPECT_FALSE(interface->isMouseOverMenu());
}

// A resize lays the same windows out again, with what they hold; a window
// the layout does not place stays, behind them; a new world makes all anew.
TEST_F(DebugInterfaceTest, AResizeKeepsTheWindowsAndANewWorldMakesThemAnew) {
    interface.reset();
    int layoutDestroyed = 0;
    TwoWindowInterface twoWindows(&layoutDestroyed);
    twoWindows.setSize(800, 600, 800, 600);
    std::vector<DebugInterfaceMenuI*> laidOut;
    for (auto& menu : twoWindows.getMenus()) laidOut.push_back(menu.get());
    auto& menus = twoWindows.getMenus();
    menus.push_back(std::make_unique<DebugMovableMenu>(nullptr, &twoWindows, true, true));
    DebugInterfaceMenuI* opened = menus.back().get();
    opened->setBorders(300, 400, 300, 400);

    twoWindows.setSize(1024, 768, 1024, 768);
    ASSERT_EQ(menus.size(), 3u);
    EXPECT_EQ(menus[0].get(), laidOut[0]);
    EXPECT_EQ(menus[1].get(), laidOut[1]);
    EXPECT_EQ(menus[0]->getMaxX(), 10 + 1024 / 8) << "placed for the new size";
    EXPECT_EQ(menus[2].get(), opened);
    EXPECT_EQ(opened->getMinX(), 300) << "a window the layout does not place keeps its place";
    EXPECT_EQ(layoutDestroyed, 0);
    EXPECT_DOUBLE_EQ(twoWindows.getSize().x, 1024);

    twoWindows.setWorld(nullptr);
    EXPECT_EQ(twoWindows.builds, 3);
    EXPECT_EQ(menus.size(), 2u) << "one layout, nothing of the world before";
    EXPECT_EQ(layoutDestroyed, 2);
}

// The information message is the front window of the list, yet words over
// the world: the window it shares the screen's centre with is drawn over it.
TEST_F(DebugInterfaceTest, WordsOverTheWorldAreDrawnUnderEveryWindow) {
    GL_TEST_CONTEXT(gl, 320, 240);
    EventHandler::addEvent(HexEvent::makeCreatureControlEvent(0, 4242));
    drain();
    interface->setSize(320, 240, 320, 240);
    auto words = std::make_unique<FilledMenu>(std::array<float, 3>{1, 0, 1}, true);
    words->setBorders(100, 220, 100, 140);
    auto menu = std::make_unique<FilledMenu>(std::array<float, 3>{0, 1, 0}, false);
    menu->setBorders(140, 180, 60, 180);
    interface->getMenus().push_back(std::move(words));
    interface->getMenus().push_back(std::move(menu));
    gl.clear(0, 0, 0);
    interface->draw();
    const auto at = [&](int x, int y) {
        const GlTestContext::Rgba p = gl.pixel(x, y);
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(at(160, 120), (std::array<int, 3>{0, 255, 0})) << "the window over the words";
    EXPECT_EQ(at(110, 120), (std::array<int, 3>{255, 0, 255})) << "the words beside the window";
}

TEST_F(DebugInterfaceTest, ControlEventsOfTheLocalPlayerAreTaken) {
    EventHandler::addEvent(HexEvent::makeCreatureControlEvent(0, 4242));
    drain();
    EXPECT_EQ(interface->getControlledCreatureId(), 4242u);
    // Without a world there is no server: a control event is the local player's whatever its connection.
    EventHandler::addEvent(HexEvent::makeCreatureControlEvent(7, 77));
    drain();
    EXPECT_EQ(interface->getControlledCreatureId(), 77u);
}

TEST_F(DebugInterfaceTest, AnEventWithoutItsFieldsLeavesTheStateAsItWas) {
    addMenu(0, 100, 0, 100);
    moveMouse(50, 50);
    auto event = std::make_unique<HexEvent>(HexEvent::MOUSE_MOVE_EVENT);
    event->addValue<int32_t>(HexEvent::POS_X, 500);
    EXPECT_THROW(interface->processMouseMoveEvent(event.get()), std::runtime_error);
    EXPECT_DOUBLE_EQ(interface->getMousePos().x, 50);
    EXPECT_TRUE(interface->isMouseOverMenu());
}

TEST_F(DebugInterfaceTest, PlacementCollectsOnlyWindowsThatOccupyTheirArea) {
    addMenu(0, 100, 0, 100);
    auto free = std::make_unique<ProbeMenu>(&destroyed, false);
    free->setBorders(500, 600, 500, 600);
    interface->getMenus().push_back(std::move(free));
    const auto areas = interface->collectOccupiedAreas();
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_DOUBLE_EQ(areas[0].first.x, 50);
    // A window larger than the screen gets the screen centre.
    const auto centre = interface->findNewMenuPosition({3000, 100});
    EXPECT_DOUBLE_EQ(centre.x, 960);
    EXPECT_DOUBLE_EQ(centre.y, 540);
    const auto docked = interface->findNewMenuPosition({200, 100});
    EXPECT_DOUBLE_EQ(docked.x, 105) << "the bottom-left corner is taken: the top-left one is next";
    EXPECT_DOUBLE_EQ(docked.y, 1025);
}

} // namespace
