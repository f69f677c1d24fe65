// The heads-up display of a windowed client joined over loopback to a
// headless server (a child process), with a second player (another child)
// standing nearby. The test process hosts the client: its window under the
// display, its input through the window's callbacks, its frames read back.
// The world renderer does not draw these frames, so that what is read back is
// the interface alone over a black screen: the test posts what the renderer
// posts each frame (the creatures drawn, the view's corners) and marks the
// cells it would have drawn as explored. Suites of their own play the
// training window opened again during play, and the first chat line of a
// player (a raw peer) who has just joined.
#include "GameProcess.h"
#include "GameRoot.h"
#include "HexWorld.h"
#include "HexWorldManager.h"
#include "MainLoopFlags.h"
#include "TickHandler.h"
#include "WindowedClient.h"
#include "abilities/HexAbility.h"
#include "abilities/HexAbilityLibrary.h"
#include "control/HexCreatureControlManager.h"
#include "control/HexExploredMap.h"
#include "control/HexMinimapMarkerManager.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureLibrary.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "geometry/HexFace.h"
#include "graphics/SpriteManager.h"
#include "graphics/actions/DebugAbilityMenu.h"
#include "graphics/hud/DebugConsoleMenu.h"
#include "graphics/hud/DebugFpsMenu.h"
#include "graphics/hud/DebugInfoMessageMenu.h"
#include "graphics/hud/DebugInterfaceCreatureMenu.h"
#include "graphics/hud/DebugMenuSelectorMenu.h"
#include "graphics/hud/DebugMiniMapMenu.h"
#include "graphics/hud/DebugRulerMenu.h"
#include "graphics/hud/DebugRulerMenuHandler.h"
#include "graphics/interface/DebugInterface.h"
#include "graphics/interface/DebugMovableMenu.h"
#include "graphics/interface/MenuPlacement.h"
#include "graphics/interface/TextField.h"
#include "graphics/items/DebugInventoryMenu.h"
#include "graphics/status/DebugExperienceMenu.h"
#include "graphics/status/DebugExperienceStatScoreMenu.h"
#include "graphics/text/DebugTextDrawer.h"
#include "graphics/window/TestWindow.h"
#include "network/NetworkTestPeer.h"
#include "network/RawPlayer.h"
#include "server/HexCommandParser.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <functional>
#include <regex>
#include <thread>
#include <typeinfo>

namespace {

using Rect = std::array<int32_t, 4>;
using Rgba = std::array<uint8_t, 4>;

Rect rectOf(const DebugInterfaceMenuI& window) {
    return {window.getMinX(), window.getMaxX(), window.getMinY(), window.getMaxY()};
}

class HudClientServerTest : public ::testing::Test {
protected:
    void TearDown() override {
        DebugConsoleMenu::setCommandRunner({});
        captures.clear();
        interface = nullptr;
        endClientGame(manager);
    }

    template <typename T>
    T* find() {
        for (auto& menu : interface->getMenus()) {
            if (auto* window = dynamic_cast<T*>(menu.get())) return window;
        }
        return nullptr;
    }
    HexWorld* world() const { return manager->getWorld(); }
    HexCreature* player() const {
        return world()->getCreature(world()->getCreatureControlManager()->getControlledCreatureId());
    }

    // One frame at the game's pace: a tick (its events drained), then what
    // the renderer posts, then the interface drawn over a black screen.
    void frame() {
        manager->getWindow()->swapBuffers();
        manager->waitForNextTick();
        manager->tick();
        const HexCoord p = player()->getPos();
        const auto xy = HexCoord2d(p).toXY();
        const float z = static_cast<float>(p.z);
        EventHandler::addEvent(HexEvent::makeScreenWorldPosEvent(HexEvent::ScreenBorders{{{xy[0] - 5, xy[1] - 3, z},
                                                                                          {xy[0] + 5, xy[1] - 3, z},
                                                                                          {xy[0] + 5, xy[1] + 3, z},
                                                                                          {xy[0] - 5, xy[1] + 3, z}}}));
        EventHandler::addEvent(HexEvent::makeVisibleCreaturesEvent(visible));
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        interface->draw();
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    // Frames until the condition holds or the time runs out.
    bool framesUntil(const std::function<bool()>& condition, std::chrono::seconds limit = std::chrono::seconds(20)) {
        const auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(limit);
        while (std::chrono::steady_clock::now() < end) {
            frame();
            if (condition()) return true;
        }
        return false;
    }

    // Starts the windowed client of this process and joins the server at
    // the loopback port, in a window of the size; what starting printed.
    std::string join(const std::string& port, uint32_t w, uint32_t h) {
        hex_running = true;
        speed_fast = false;
        TickHandler::getInstance()->resumeTicking();
        testing::internal::CaptureStdout();
        manager = std::make_unique<HexWorldManager>();
        manager->initialize(1, argv);
        manager->enableGraphics();
        manager->initializeWorld(1, 48, FLAT_TERRAIN, false, false, "hud_client", "127.0.0.1",
                                 static_cast<uint32_t>(std::stoul(port)), 0, "player");
        const std::string startOutput = testing::internal::GetCapturedStdout();
        interface = manager->getInterface();
        EXPECT_NE(interface, nullptr);
        if (interface != nullptr) resize(w, h);
        return startOutput;
    }
    // Logged in, with the ground of the columns around the creature.
    bool joinedWithGround() {
        const uint64_t me = world()->getCreatureControlManager()->getControlledCreatureId();
        if (me == 0) return false;
        const HexCoord p = player()->getPos();
        for (const HexCoord& cell : HexCoord::generateAreaCoords(8, p + HexCoord(0, 0, -1))) {
            if (world()->getTerrain()->getTile(cell).getProperty(HexTile::VISIBLE) != 1) return false;
        }
        return true;
    }

    // Pointer and buttons as the window reports them (y from the top).
    void pointAt(double x, double y) {
        manager->getWindow()->cursorPosCallback(x, static_cast<double>(height) - y);
        frame();
    }
    void clickAt(double x, double y, int button = GLFW_MOUSE_BUTTON_LEFT) {
        pointAt(x, y);
        manager->getWindow()->mouseButtonCallback(button, GLFW_PRESS, 0);
        frame();
        manager->getWindow()->mouseButtonCallback(button, GLFW_RELEASE, 0);
        frame();
    }
    void key(int glfwKey) {
        manager->getWindow()->keyCallback(glfwKey, 0, GLFW_PRESS, 0);
        frame();
        manager->getWindow()->keyCallback(glfwKey, 0, GLFW_RELEASE, 0);
        frame();
    }

    void resize(uint32_t w, uint32_t h) {
        glfwSetWindowSize(manager->getWindow()->getGlfwWindow(), static_cast<int>(w), static_cast<int>(h));
        for (int i = 0; i < 50; ++i) {
            glfwPollEvents();
            int fw = 0;
            int fh = 0;
            glfwGetFramebufferSize(manager->getWindow()->getGlfwWindow(), &fw, &fh);
            if (fw == static_cast<int>(w) && fh == static_cast<int>(h)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // The drawable takes its new size at a buffer swap.
        manager->getWindow()->swapBuffers();
        manager->getWindow()->windowSizeCallback(static_cast<int>(w), static_cast<int>(h));
        width = w;
        height = h;
        interface->setSize(w, h, w, h);
    }

    Rgba pixel(int x, int y) const {
        Rgba value{};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, value.data());
        return value;
    }
    // Pixels of the box [x0, x1) x [y0, y1) that pass the test.
    std::vector<Rgba> box(int x0, int x1, int y0, int y1) const {
        std::vector<Rgba> pixels(static_cast<size_t>((x1 - x0) * (y1 - y0)));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x0, y0, x1 - x0, y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
    int count(int x0, int x1, int y0, int y1, const std::function<bool(const Rgba&)>& test) const {
        std::vector<Rgba> box(static_cast<size_t>((x1 - x0) * (y1 - y0)));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x0, y0, x1 - x0, y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE, box.data());
        int n = 0;
        for (const Rgba& p : box) n += test(p) ? 1 : 0;
        return n;
    }
    static bool white(const Rgba& p) { return p[0] > 240 && p[1] > 240 && p[2] > 240; }
    static bool lit(const Rgba& p) { return p[0] + p[1] + p[2] > 60; }

    // Keeps the events of one kind from now on, and only those.
    void capture(HexEvent::EventType type) {
        captures.clear();
        captured.clear();
        captures.push_back(EventHandler::subscribeToEvent(
            type, [this](HexEvent* event) { captured.push_back(std::make_shared<HexEvent>(*event)); },
            "HudClientServerTest"));
    }

    GameRoot root;
    std::string program = root.program();
    char* argv[2] = {program.data(), nullptr};
    std::unique_ptr<HexWorldManager> manager;
    DebugInterface* interface = nullptr; // the renderer's
    std::vector<uint64_t> visible;
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<std::unique_ptr<EventSubscription>> captures;
    std::vector<std::shared_ptr<HexEvent>> captured;
};

TEST_F(HudClientServerTest, TheHeadsUpWindowsOfAJoinedClientShowAndActOnTheServersWorld) {
    if (!test_window::hasDisplay()) GTEST_SKIP() << "no display (DISPLAY is unset)";
    const std::string port = std::to_string(NetworkTestPeer::freeUdpPort());
    GameProcess server(
        {"--disable_graphics", "--flat_terrain", "--world_size", "48", "--world_name", "hud_server", "--port", port});
    ASSERT_TRUE(server.waitForOutput("World initialization complete.")) << server.output() << server.errors();
    GameProcess other({"--disable_graphics", "--ip", "127.0.0.1", "--port", port, "--world_size", "48"});
    ASSERT_TRUE(other.waitForOutput("World initialization complete.")) << other.output() << other.errors();

    // The windowed client of this process joins, and the other player's
    // creature is known once the other client has logged it in.
    const std::string startOutput = join(port, 1280, 720);
    std::smatch match;
    std::string otherOutput;
    const auto askedUntil = std::chrono::steady_clock::now() + GameProcess::timeLimit(std::chrono::seconds(20));
    while (std::chrono::steady_clock::now() < askedUntil) {
        other.send("view 8\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        otherOutput = other.output();
        if (std::regex_search(otherOutput, match, std::regex("view controlled ([1-9][0-9]*) pos"))) break;
    }
    ASSERT_FALSE(match.empty()) << otherOutput;
    const uint64_t otherId = std::stoull(match[1].str());
    const bool joined = framesUntil([&] {
        return joinedWithGround() && world()->getCreature(otherId) != HexCreature::getInvalidCreature();
    });
    ASSERT_TRUE(joined) << startOutput << server.output();
    const uint64_t me = player()->getId();
    visible = {me, otherId};

    // ---- The layout at 1280 x 720 and after a resize.
    for (auto [W, H] : {std::pair{1280, 720}, std::pair{1100, 650}}) {
        resize(W, H);
        ASSERT_NE(find<DebugConsoleMenu>(), nullptr);
        EXPECT_EQ(rectOf(*find<DebugFpsMenu>()), (Rect{W - 205, W - 5, 5, 30}));
        EXPECT_EQ(rectOf(*find<DebugMenuSelectorMenu>()), (Rect{W - 205, W - 5, H - 55, H - 5}));
        const Rect battle = rectOf(*find<DebugInterfaceCreatureMenu>());
        EXPECT_TRUE(battle[0] >= 0 && battle[1] <= W && battle[2] >= 0 && battle[3] <= H)
            << "the battle list opens whole on the screen at " << W << "x" << H;
        EXPECT_EQ(find<DebugInterfaceCreatureMenu>()->getShownEntries(), 5);
        EXPECT_EQ(rectOf(*find<DebugMiniMapMenu>()), (Rect{5, 205, H - 205, H - 5}));
        EXPECT_EQ(rectOf(*find<DebugConsoleMenu>()), (Rect{300, std::min(1300, W - 215), 10, 160}))
            << "the console stays on the screen, left of the right-hand column";
        const auto* info = find<DebugInfoMessageMenu>();
        EXPECT_EQ(rectOf(*info), (Rect{W / 2, W / 2, H / 2, H / 2}));
        EXPECT_NE(find<DebugRulerMenuHandler>(), nullptr);
    }
    resize(1280, 720);
    const int W = 1280;
    const int H = 720;

    // ---- The minimap: black where unexplored, the terrain once explored, the
    // creature's point white in the middle, the view's outline around it.
    DebugMiniMapMenu* map = find<DebugMiniMapMenu>();
    const int cx = 105;
    const int cy = H - 105;
    frame();
    const auto grass = [&] { return count(cx + 14, cx + 24, cy - 5, cy + 5, lit); };
    EXPECT_EQ(grass(), 0) << "nothing explored yet";
    EXPECT_GT(count(cx - 3, cx + 3, cy - 3, cy + 3, white), 0) << "the creature's point";
    HexExploredMap* explored = world()->getExploredMap();
    const HexCoord p = player()->getPos();
    for (const HexCoord2d& column : HexCoord2d::generateAreaCoords(8, HexCoord2d(p))) {
        explored->markExplored(
            {column.q, column.r, DebugMiniMapMenu::getDrawHeight(world()->getTerrain(), column, 63)});
    }
    frame();
    EXPECT_GT(grass(), 10) << "explored ground around the creature";
    const auto bright = [](const Rgba& q) { return q[0] > 150 && q[1] > 150 && q[2] > 150; };
    const int ringWhite =
        count(cx - 13, cx + 14, cy - 13, cy + 14, bright) - count(cx - 4, cx + 5, cy - 4, cy + 5, bright);
    EXPECT_GT(ringWhite, 20) << "the view's outline is white around the creature";

    // Pan, recentre and zoom with the map's own controls.
    pointAt(cx, cy);
    map->placeControlButtons();
    const HexDraw::vec2d pan = map->getControlButton(DebugMiniMapMenu::PAN_1).getPos();
    clickAt(pan.x, pan.y);
    EXPECT_FALSE(map->isViewCentered());
    EXPECT_EQ(count(cx - 3, cx + 3, cy - 3, cy + 3, white), 0) << "the creature's point left the middle";
    clickAt(cx, cy); // the recenter hexagon
    EXPECT_TRUE(map->isViewCentered());
    const int pointAtZoom2 = count(cx - 4, cx + 4, cy - 4, cy + 4, white);
    map->placeControlButtons();
    const HexDraw::vec2d zoomIn = map->getControlButton(DebugMiniMapMenu::ZOOM_IN).getPos();
    clickAt(zoomIn.x, zoomIn.y);
    EXPECT_EQ(map->getZoomIndex(), 3);
    EXPECT_GT(count(cx - 4, cx + 4, cy - 4, cy + 4, white), pointAtZoom2) << "a larger point at a larger zoom";

    // A marker on the map, 27 px whatever the zoom, reported when pointed at.
    const uint64_t marker = SpriteManager::getInstance()->getImageId("yellow_marker.png");
    ASSERT_NE(marker, 0u);
    const HexCoord2d markerColumn(p.q + 3, p.r);
    const HexCoord markerCell(markerColumn.q, markerColumn.r,
                              DebugMiniMapMenu::getDrawHeight(world()->getTerrain(), markerColumn, p.z + 1));
    world()->getMinimapMarkerManager()->addMarker(markerCell, marker);
    const auto markerXY = HexCoord2d(markerCell).toXY();
    const auto playerXY = HexCoord2d(p).toXY();
    const double angle = map->getCameraAngle() * 3.14159265358979323846 / 180;
    const double dx = (markerXY[0] - playerXY[0]) * map->getMapScale();
    const double dy = (markerXY[1] - playerXY[1]) * map->getMapScale();
    const double mx = cx + dx * std::cos(angle) - dy * std::sin(angle);
    const double my = cy + dx * std::sin(angle) + dy * std::cos(angle);
    capture(HexEvent::MINI_MAP_POS_EVENT);
    pointAt(mx, my);
    frame();
    ASSERT_FALSE(captured.empty());
    EXPECT_TRUE(captured.back()->getValue<bool>(HexEvent::VALID));
    EXPECT_TRUE(captured.back()->getValue<bool>(HexEvent::SELECTED));
    EXPECT_EQ(captured.back()->getValue<HexCoord>(HexEvent::TARGET_POS), markerCell);
    EXPECT_TRUE(map->hasSelection()) << "no drag starts on a marker";
    const auto yellow = [](const Rgba& q) { return q[0] > 150 && q[1] > 120 && q[2] < 110; };
    EXPECT_GT(count(static_cast<int>(mx) - 13, static_cast<int>(mx) + 14, static_cast<int>(my) - 13,
                    static_cast<int>(my) + 14, yellow),
              20)
        << "the marker is drawn where it lies";
    world()->getMinimapMarkerManager()->removeMarker(markerCell);

    // A path move over the map walks the creature there on the server.
    capture(HexEvent::CREATURE_PATH_MOVE_REQUEST);
    pointAt(cx + 14, cy + 4);
    frame(); // the pass finds the tile under the pointer
    const HexCoord target = map->getMouseTile();
    ASSERT_NE(HexCoord2d(target), HexCoord2d(p));
    clickAt(cx + 14, cy + 4, GLFW_MOUSE_BUTTON_MIDDLE);
    ASSERT_EQ(captured.size(), 1u);
    EXPECT_EQ(captured[0]->getValue<HexCoord>(HexEvent::POS), target);
    EXPECT_TRUE(framesUntil([&] { return HexCoord2d(player()->getPos()) == HexCoord2d(target); }))
        << "walked to " << target.toStr() << ", stands at " << player()->getPos().toStr();
    captured.clear();

    // ---- The battle list: the other player, pointed at and targeted.
    DebugInterfaceCreatureMenu* battle = find<DebugInterfaceCreatureMenu>();
    ASSERT_TRUE(framesUntil([&] { return battle->getCreatureIds() == std::vector<uint64_t>{otherId}; }));
    const int entryX = (battle->getMinX() + battle->getMaxX()) / 2;
    const int entryY = battle->getMaxY() - 20 - 15;
    pointAt(entryX, entryY);
    EXPECT_EQ(battle->getHoveredCreatureId(), otherId);
    clickAt(entryX, entryY);
    EXPECT_TRUE(framesUntil([&] { return battle->getTargetId() == otherId; })) << "the server set the target";
    pointAt(W / 2, 400);
    frame();
    EXPECT_GT(count(entryX - 75, entryX + 75, battle->getMaxY() - 23, battle->getMaxY() - 17,
                    [](const Rgba& q) { return q[0] > 90 && q[1] < 60 && q[2] < 60; }),
              20)
        << "the target's entry is outlined red";

    // ---- Information messages: the server's save pauses the game and says so.
    DebugInfoMessageMenu* info = find<DebugInfoMessageMenu>();
    server.send("save\n");
    ASSERT_TRUE(framesUntil([&] { return info->getLines() == std::vector<std::string>{"Autosave complete"}; }));
    EXPECT_TRUE(info->isShowing());
    EXPECT_GT(count(W / 2 - 120, W / 2 + 120, H / 2 - 12, H / 2 + 12, lit), 30) << "the message in the middle";
    // Shown for 500 steady ticks: on a loaded machine the frames may fall
    // behind the clock, so the wait for its end is bounded, not exact.
    const auto shown = std::chrono::steady_clock::now();
    ASSERT_TRUE(framesUntil([&] { return !info->isShowing(); }));
    EXPECT_GE(std::chrono::steady_clock::now() - shown, std::chrono::milliseconds(4500)) << "shown for five seconds";
    frame();
    EXPECT_EQ(count(W / 2 - 120, W / 2 + 120, H / 2 - 12, H / 2 + 12, lit), 0) << "gone after five seconds";

    // ---- The ruler sets the drawn height while open and clears it when closed.
    capture(HexEvent::SET_DRAW_HEIGHT_OVERRIDE_EVENT);
    EventHandler::addEvent(HexEvent::makeOpenRulerEvent(me));
    frame();
    DebugRulerMenuHandler* rulers = find<DebugRulerMenuHandler>();
    ASSERT_NE(rulers->getRuler(), nullptr);
    const DebugRulerMenu& ruler = *rulers->getRuler();
    clickAt(ruler.getMaxX() - 23, ruler.getMinY() + 18);
    EventHandler::addEvent(HexEvent::makeOpenRulerEvent(me));
    frame();
    frame();
    EXPECT_EQ(rulers->getRuler(), nullptr);
    ASSERT_EQ(captured.size(), 3u);
    EXPECT_TRUE(captured[0]->getValue<bool>(HexEvent::VALID));
    EXPECT_EQ(captured[0]->getValue<int32_t>(HexEvent::AMOUNT), 3);
    EXPECT_EQ(captured[1]->getValue<int32_t>(HexEvent::AMOUNT), 4);
    EXPECT_FALSE(captured[2]->getValue<bool>(HexEvent::VALID));
    captured.clear();

    // ---- The console: Tab opens it, typed text goes out as chat on Enter,
    // the line keeps the keyboard for the next one (an empty Enter sends
    // nothing), and a line with a slash runs as a console command of the
    // world manager's parser.
    capture(HexEvent::CHAT_MESSAGE_REQUEST_EVENT);
    DebugConsoleMenu* console = find<DebugConsoleMenu>();
    const int consoleText = count(310, 700, 40, 150, lit);
    key(GLFW_KEY_TAB);
    ASSERT_TRUE(console->isOpen());
    ASSERT_GE(console->getMessages().size(), 2u) << "the server's messages were logged while it was hidden";
    EXPECT_EQ(console->getMessages().back(), "Autosave complete.");
    EXPECT_GT(count(310, 700, 40, 150, lit), consoleText + 100) << "the log's lines are drawn once it is open";
    for (char c : std::string("hello")) manager->getWindow()->characterCallback(static_cast<unsigned char>(c));
    frame();
    key(GLFW_KEY_ENTER);
    ASSERT_EQ(captured.size(), 1u);
    EXPECT_EQ(captured[0]->getValue<std::string>(HexEvent::TEXT), "hello");
    EXPECT_EQ(captured[0]->getValue<uint64_t>(HexEvent::CREATURE_ID), me);
    EXPECT_TRUE(console->getTextField().hasTextFocus()) << "the line keeps the keyboard";
    key(GLFW_KEY_ENTER);
    EXPECT_EQ(captured.size(), 1u) << "an empty line is not sent";
    const HexCoord from = player()->getPos();
    const std::string goTo =
        "/goto " + std::to_string(from.q - 2) + "," + std::to_string(from.r) + "," + std::to_string(from.z);
    for (char c : goTo) manager->getWindow()->characterCallback(static_cast<unsigned char>(c));
    frame();
    testing::internal::CaptureStdout();
    key(GLFW_KEY_ENTER);
    EXPECT_TRUE(framesUntil([&] { return HexCoord2d(player()->getPos()) == HexCoord2d(from.q - 2, from.r); }));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(captured.size(), 1u) << "the command was not chat";
    key(GLFW_KEY_ESCAPE);
    EXPECT_FALSE(console->isOpen());

    // ---- F12 shows the frame rate in the bottom-right corner: the text
    // shows as pixels that change.
    const std::vector<Rgba> cornerBefore = box(W - 120, W - 5, 5, 30);
    key(GLFW_KEY_F12);
    EXPECT_TRUE(find<DebugFpsMenu>()->isShown());
    const std::vector<Rgba> cornerAfter = box(W - 120, W - 5, 5, 30);
    int changed = 0;
    for (size_t i = 0; i < cornerBefore.size(); ++i) changed += cornerBefore[i] != cornerAfter[i] ? 1 : 0;
    EXPECT_GT(changed, 20);

    // ---- The window selector closes and reopens the battle list and the minimap.
    DebugMenuSelectorMenu* selector = find<DebugMenuSelectorMenu>();
    for (const char* slot : {"battle_menu", "minimap_menu"}) {
        HexDraw::vec2d at;
        for (const auto& [name, centre] : selector->getSlots()) {
            if (name == std::string(slot)) at = centre;
        }
        const auto open = [&] {
            return std::string(slot) == "battle_menu" ? find<DebugInterfaceCreatureMenu>() != nullptr
                                                      : find<DebugMiniMapMenu>() != nullptr;
        };
        clickAt(at.x, at.y);
        frame();
        EXPECT_FALSE(open()) << slot << " closed";
        EXPECT_EQ(selector->getButtonState(slot), 0);
        clickAt(at.x, at.y);
        frame();
        EXPECT_TRUE(open()) << slot << " opened again";
        EXPECT_EQ(selector->getButtonState(slot), 1);
    }

    other.send("stop\n");
    EXPECT_EQ(other.wait(std::chrono::seconds(20)), 0) << other.errors();
    server.send("stop\n");
    EXPECT_EQ(server.wait(std::chrono::seconds(30)), 0) << server.errors();
}

// A suite of its own, so that it runs in a process of its own, as every
// windowed game of the tests does.
class HudKeysClientServerTest : public HudClientServerTest {};

// At the game's own size, 1200 x 675: every heads-up window opens whole on
// the screen with its title bar clear of the others, and the window
// selector's X and T close the windows the player sees and open them again
// on the screen. Keys typed after a console line go into the line, never to
// the game; a window dragged by its title and let go over the ability bar
// uses no slot.
TEST_F(HudKeysClientServerTest, AtTheGamesOwnSizeWindowsOpenOnScreenAndKeysAndReleasesDoOnlyWhatThePlayerAsks) {
    if (!test_window::hasDisplay()) GTEST_SKIP() << "no display (DISPLAY is unset)";
    const std::string port = std::to_string(NetworkTestPeer::freeUdpPort());
    GameProcess server(
        {"--disable_graphics", "--flat_terrain", "--world_size", "48", "--world_name", "hud_keys", "--port", port});
    ASSERT_TRUE(server.waitForOutput("World initialization complete.")) << server.output() << server.errors();
    const int W = 1200;
    const int H = 675;
    const std::string startOutput = join(port, W, H);
    ASSERT_TRUE(framesUntil([&] { return joinedWithGround(); })) << startOutput << server.output();
    visible = {player()->getId()};
    frame();

    // ---- Every window whole on the screen, its title bar clear of the
    // others (the ability bar takes the pointer only over its slots).
    const HexDraw::vec2d screen{static_cast<double>(W), static_cast<double>(H)};
    const auto onScreenWithItsTitleBarClear = [&](DebugInterfaceMenuI& window) -> bool {
        const Rect r = rectOf(window);
        if (r[0] < 0 || r[1] > W || r[2] < 0 || r[3] > H) return false;
        if (dynamic_cast<DebugMovableMenu*>(&window) == nullptr) return true;
        std::vector<MenuPlacement::Area> others;
        for (auto& menu : interface->getMenus()) {
            if (menu.get() == &window || !menu->isOccupyingArea()) continue;
            if (dynamic_cast<DebugAbilityMenu*>(menu.get()) != nullptr) continue;
            for (const auto& area : menu->getOccupiedAreas()) others.push_back(area);
        }
        return MenuPlacement::isTitleBarFree(screen, window.getSize(), others, window.getCenter());
    };
    for (auto& menu : interface->getMenus()) {
        if (menu->getMinX() == menu->getMaxX()) continue; // a handler's point
        const Rect r = rectOf(*menu);
        const DebugInterfaceMenuI& window = *menu;
        EXPECT_TRUE(onScreenWithItsTitleBarClear(*menu))
            << typeid(window).name() << " at " << r[0] << ".." << r[1] << ", " << r[2] << ".." << r[3];
    }
    EXPECT_EQ(find<DebugInterfaceCreatureMenu>()->getShownEntries(), 5) << "the battle list shows its rows";

    // The selector's X and T: the first press closes the window the player
    // sees there, the second opens a new one, on the screen.
    DebugMenuSelectorMenu* selector = find<DebugMenuSelectorMenu>();
    const auto drawnTop = [&](DebugInterfaceMenuI& window) {
        frame();
        const int x = (window.getMinX() + window.getMaxX()) / 2;
        return count(x - 60, x + 60, window.getMaxY() - 25, window.getMaxY() - 5, lit);
    };
    for (const char* slot : {"experience_menu", "stat_menu"}) {
        const bool experience = std::string(slot) == "experience_menu";
        const auto window = [&]() -> DebugInterfaceMenuI* {
            if (experience) return find<DebugExperienceMenu>();
            return find<DebugExperienceStatScoreMenu>();
        };
        ASSERT_NE(window(), nullptr) << slot;
        EXPECT_GT(drawnTop(*window()), 200) << slot << ": its top is drawn";
        HexDraw::vec2d at;
        for (const auto& [name, centre] : selector->getSlots()) {
            if (name == std::string(slot)) at = centre;
        }
        clickAt(at.x, at.y);
        frame();
        EXPECT_EQ(window(), nullptr) << slot << " closed";
        clickAt(at.x, at.y);
        frame();
        ASSERT_NE(window(), nullptr) << slot << " opened again";
        EXPECT_TRUE(onScreenWithItsTitleBarClear(*window())) << slot;
        EXPECT_GT(drawnTop(*window()), 200) << slot << ": its top is drawn";
    }

    // ---- The console keeps the keyboard after a line is sent: what is
    // typed next (movement keys, ability keys, P) goes into the line, and an
    // empty Enter sends nothing. Escape gives the keyboard back to the game.
    const auto type = [&](const std::string& text) {
        // As a keyboard sends it: the key, the character, the key's release.
        for (char c : text) {
            const int glfwKey = std::toupper(static_cast<unsigned char>(c));
            manager->getWindow()->keyCallback(glfwKey, 0, GLFW_PRESS, 0);
            manager->getWindow()->characterCallback(static_cast<unsigned char>(c));
            manager->getWindow()->keyCallback(glfwKey, 0, GLFW_RELEASE, 0);
            frame();
        }
    };
    std::vector<std::shared_ptr<HexEvent>> chats;
    std::vector<std::shared_ptr<HexEvent>> gameKeys;
    captures.push_back(EventHandler::subscribeToEvent(
        HexEvent::CHAT_MESSAGE_REQUEST_EVENT,
        [&chats](HexEvent* event) { chats.push_back(std::make_shared<HexEvent>(*event)); }, "HudClientServerTest"));
    captures.push_back(EventHandler::subscribeToEvent(
        HexEvent::INPUT_ACTION_EVENT,
        [&gameKeys](HexEvent* event) {
            const auto action = event->getValue<int32_t>(HexEvent::INPUT_ACTION);
            // The moves, the camera's turns, the pause and the ability keys.
            const bool game = action <= HexInputLibrary::PAUSE ||
                              (action >= HexInputLibrary::ABILITY_1 && action <= HexInputLibrary::ABILITY_10);
            if (game) gameKeys.push_back(std::make_shared<HexEvent>(*event));
        },
        "HudClientServerTest"));
    DebugConsoleMenu* console = find<DebugConsoleMenu>();
    const HexCoord from = player()->getPos();
    key(GLFW_KEY_TAB);
    ASSERT_TRUE(console->isOpen());
    type("hi");
    key(GLFW_KEY_ENTER);
    ASSERT_EQ(chats.size(), 1u);
    EXPECT_EQ(chats[0]->getValue<std::string>(HexEvent::TEXT), "hi");
    type("wasd 12 p");
    EXPECT_EQ(console->getTextField().getText(), "wasd 12 p") << "typed into the line after the first was sent";
    EXPECT_TRUE(gameKeys.empty()) << gameKeys.size() << " keys went to the game";
    console->getTextField().setText("");
    key(GLFW_KEY_ENTER);
    key(GLFW_KEY_ENTER);
    EXPECT_EQ(chats.size(), 1u) << "an empty line is not sent";
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_EQ(player()->getPos(), from) << "no key walked the creature";
    key(GLFW_KEY_ESCAPE);
    EXPECT_FALSE(console->isOpen());
    key(GLFW_KEY_1);
    ASSERT_FALSE(gameKeys.empty()) << "with the console hidden, the keys reach the game again";
    EXPECT_EQ(gameKeys[0]->getValue<int32_t>(HexEvent::INPUT_ACTION), HexInputLibrary::ABILITY_1);

    // ---- A window dragged by its title over the ability bar and let go
    // there: the move is refused and the release uses no slot.
    DebugAbilityMenu* bar = find<DebugAbilityMenu>();
    ASSERT_NE(bar, nullptr);
    ASSERT_FALSE(bar->getSlots().empty());
    ASSERT_NE(bar->getSlots()[0].abilityId, 0u) << "a new player's first slot holds an ability";
    auto* inventory = find<DebugInventoryMenu>();
    ASSERT_NE(inventory, nullptr);
    capture(HexEvent::ABILITY_USE_REQUEST_EVENT);
    const double titleX = (inventory->getMinX() + inventory->getMaxX()) / 2.0;
    const double titleY = inventory->getMaxY() - 12;
    pointAt(titleX, titleY);
    manager->getWindow()->mouseButtonCallback(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
    frame();
    const HexDraw::vec2d slot = bar->getSlots()[0].center;
    for (int step = 1; step <= 10; ++step) {
        pointAt(titleX + (slot.x - titleX) * step / 10, titleY + (slot.y - titleY) * step / 10);
    }
    EXPECT_EQ(bar->getHoveredSlot(), 0);
    manager->getWindow()->mouseButtonCallback(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_TRUE(captured.empty()) << "the release that ended the drag used the slot";
    EXPECT_EQ(bar->getTargetSlot(), -1) << "the release armed the slot's ability";

    server.send("stop\n");
    EXPECT_EQ(server.wait(std::chrono::seconds(30)), 0) << server.errors();
}

// A suite of its own: a windowed game per process.
class HudTrainingClientServerTest : public HudClientServerTest {};

// The training window closed and opened again from the window selector
// during play shows at once the scores the creature last trained to, as the
// server announced them; it used to stay empty until the creature next
// trained. The creature trains once, with a minor heal on itself (its blue
// mana and its spell dice), and then no more.
TEST_F(HudTrainingClientServerTest, TheTrainingWindowReopenedFromTheSelectorShowsTheLastScoresAtOnce) {
    if (!test_window::hasDisplay()) GTEST_SKIP() << "no display (DISPLAY is unset)";
    const std::string port = std::to_string(NetworkTestPeer::freeUdpPort());
    GameProcess server(
        {"--disable_graphics", "--flat_terrain", "--world_size", "48", "--world_name", "hud_training", "--port", port});
    ASSERT_TRUE(server.waitForOutput("World initialization complete.")) << server.output() << server.errors();
    const std::string startOutput = join(port, 1280, 720);
    ASSERT_TRUE(framesUntil([&] { return joinedWithGround(); })) << startOutput << server.output();
    const uint64_t me = player()->getId();
    visible = {me};

    const uint64_t healType = HexAbilityLibrary::getInstance()->getAbilityId("minor_heal");
    uint64_t heal = 0;
    ASSERT_TRUE(framesUntil([&] {
        for (uint64_t ability : player()->getAbilities()) {
            if (world()->getAbility(ability)->getTypeId() == healType) heal = ability;
        }
        return heal != 0;
    }));
    // A fresh ability waits out one cooldown (10 s) from the world's start.
    ASSERT_TRUE(framesUntil([] { return TickHandler::getInstance()->getTick() > 1010; }, std::chrono::seconds(40)));
    DebugExperienceStatScoreMenu* training = find<DebugExperienceStatScoreMenu>();
    ASSERT_NE(training, nullptr);
    EventHandler::addEvent(HexEvent::makeAbilityUseRequestEvent(me, heal, player()->getPos(), HexFace::FACE_TOP, me));
    const auto trained = [](const DebugExperienceStatScoreMenu& window) {
        int32_t total = 0;
        for (const auto& score : window.getScores()) total += score.score;
        return window.hasScores() && total > 0;
    };
    ASSERT_TRUE(framesUntil([&] { return trained(*training); })) << server.output();
    const HexEvent::ExperienceStatScores scores = training->getScores();

    // A point in the middle of the first sector, and one of the window's
    // background beside the chart: the pie's colour there differs from it.
    const auto chartPixels = [&](const DebugExperienceStatScoreMenu& window) {
        frame();
        const auto sectors = DebugExperienceStatScoreMenu::computeSectors(scores, window.getChartRadius());
        const double angle = (sectors.at(0).start + sectors.at(0).end) / 2;
        const double r = sectors.at(0).radius / 2;
        const HexDraw::vec2d c = window.getChartCenter();
        const Rgba inside =
            pixel(static_cast<int>(c.x + r * std::sin(angle)), static_cast<int>(c.y + r * std::cos(angle)));
        const Rgba background = pixel(window.getMinX() + 12, static_cast<int>(c.y));
        return std::pair{inside, background};
    };
    const auto [trainedPie, trainedBackground] = chartPixels(*training);
    ASSERT_NE(trainedPie, trainedBackground) << "the pie is drawn";

    // Closed and opened again from the window selector (T), with no training between.
    DebugMenuSelectorMenu* selector = find<DebugMenuSelectorMenu>();
    HexDraw::vec2d slot;
    for (const auto& [name, centre] : selector->getSlots()) {
        if (name == "stat_menu") slot = centre;
    }
    clickAt(slot.x, slot.y);
    frame();
    ASSERT_EQ(find<DebugExperienceStatScoreMenu>(), nullptr) << "closed";
    clickAt(slot.x, slot.y);
    frame();
    DebugExperienceStatScoreMenu* reopened = find<DebugExperienceStatScoreMenu>();
    ASSERT_NE(reopened, nullptr) << "opened again";
    EXPECT_TRUE(trained(*reopened)) << "the reopened window is empty until the creature trains again";
    for (size_t i = 0; i < scores.size(); ++i) {
        EXPECT_EQ(reopened->getScores()[i].property, scores[i].property) << i;
        EXPECT_EQ(reopened->getScores()[i].score, scores[i].score) << i;
    }
    const auto [reopenedPie, reopenedBackground] = chartPixels(*reopened);
    EXPECT_EQ(reopenedPie, trainedPie) << "the first sector drawn in its colour";
    EXPECT_EQ(reopenedBackground, trainedBackground);

    server.send("stop\n");
    EXPECT_EQ(server.wait(std::chrono::seconds(30)), 0) << server.errors();
}

// A suite of its own: a windowed game per process.
class HudChatClientServerTest : public HudClientServerTest {};

// A player who has just joined speaks at once, again and again, until this
// client hears it. Its record, and the text of its name, reach this client
// only after it comes near, so the first line it hears used to have no name
// (": hello, is anyone around?"). Every line names its speaker, and is drawn
// as wide as the named line.
TEST_F(HudChatClientServerTest, TheFirstLineOfAPlayerWhoHasJustJoinedNamesItsSpeaker) {
    if (!test_window::hasDisplay()) GTEST_SKIP() << "no display (DISPLAY is unset)";
    const std::string port = std::to_string(NetworkTestPeer::freeUdpPort());
    GameProcess server(
        {"--disable_graphics", "--flat_terrain", "--world_size", "48", "--world_name", "hud_chat", "--port", port});
    ASSERT_TRUE(server.waitForOutput("World initialization complete.")) << server.output() << server.errors();
    const std::string startOutput = join(port, 1280, 720);
    ASSERT_TRUE(framesUntil([&] { return joinedWithGround(); })) << startOutput << server.output();
    visible = {player()->getId()};
    DebugConsoleMenu* console = find<DebugConsoleMenu>();
    ASSERT_NE(console, nullptr);
    const size_t before = console->getMessages().size();

    RawPlayer sam(static_cast<uint16_t>(std::stoi(port)));
    const uint64_t samCreature =
        sam.logIn(std::string(100, 's'), HexCreatureLibrary::getInstance()->getCreatureId("human"), "Sam");
    ASSERT_NE(samCreature, 0u) << server.output() << server.errors();
    const std::string line = "hello, is anyone around?";
    ASSERT_TRUE(framesUntil([&] {
        sam.send(HexEvent::makeChatMessageRequestEvent(samCreature, line));
        return console->getMessages().size() > before;
    })) << "no line of Sam's reached the client";
    for (int i = 0; i < 20; ++i) frame(); // the lines still on their way
    const std::vector<std::string> heard(console->getMessages().begin() + static_cast<std::ptrdiff_t>(before),
                                         console->getMessages().end());
    ASSERT_LE(heard.size(), 5u) << "all fit the open console";
    for (const std::string& message : heard) EXPECT_EQ(message, "Sam: " + line);

    // Drawn: every shown line reaches as far right as the named line does.
    key(GLFW_KEY_TAB);
    ASSERT_TRUE(console->isOpen());
    frame();
    const int left = console->getTextAreaMinX();
    const int named = static_cast<int>(DebugTextDrawer::getText2dSize("Sam: " + line)[0] / 2);
    const int unnamed = static_cast<int>(DebugTextDrawer::getText2dSize(": " + line)[0] / 2);
    ASSERT_GT(named - unnamed, 10);
    const int shown = std::min<int>(static_cast<int>(console->getLines().size()), console->getMaxShownLines());
    for (int i = 0; i < std::min<int>(shown, static_cast<int>(heard.size())); ++i) {
        // The newest line stands 10 px above the text area's bottom, each older one 20 px higher.
        const int y = console->getTextAreaMinY() + 10 + 20 * i;
        int right = 0;
        const std::vector<Rgba> row = box(left, left + named + 20, y - 6, y + 7);
        for (size_t k = 0; k < row.size(); ++k) {
            if (white(row[k])) right = std::max(right, static_cast<int>(k % static_cast<size_t>(named + 20)));
        }
        EXPECT_GT(right, named - 8) << "line " << i << " from the newest ends at " << right << " px, the named line at "
                                    << named << " px";
    }
    key(GLFW_KEY_ESCAPE);

    server.send("stop\n");
    EXPECT_EQ(server.wait(std::chrono::seconds(30)), 0) << server.errors();
}

} // namespace
