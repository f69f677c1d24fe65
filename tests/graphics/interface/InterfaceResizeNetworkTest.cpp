// A resize of the game window keeps what its windows hold: the player of a
// windowed client joined over loopback to a headless server (a child process)
// shrinks the window to 2 x 2 and 1 x 1 and back through the window's own
// resize callback. The console keeps its history and takes the chat line the
// server sent while the window was tiny; the training window keeps its chart.
// A window the player closed, with its X or through the window selector,
// stays closed through a resize, and the selector still opens it again.
// The windows' skins are whole at every size and place: at odd window
// sizes, while a window is dragged a pixel at a time and after it snaps, and
// while an edge is pulled, no pixel inside a window shows what lies under it.
#include "GameProcess.h"
#include "GameRoot.h"
#include "HexWorld.h"
#include "HexWorldManager.h"
#include "WindowedClient.h"
#include "control/HexCreatureControlManager.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "graphics/hud/DebugConsoleMenu.h"
#include "graphics/hud/DebugInterfaceCreatureMenu.h"
#include "graphics/hud/DebugMenuSelectorMenu.h"
#include "graphics/hud/DebugMiniMapMenu.h"
#include "graphics/interface/DebugInterface.h"
#include "graphics/interface/DebugMovableMenu.h"
#include "graphics/interface/InterfaceMetrics.h"
#include "graphics/items/DebugInventoryMenu.h"
#include "graphics/renderer/DebugDraw.h"
#include "graphics/status/DebugExperienceMenu.h"
#include "graphics/status/DebugExperienceStatScoreMenu.h"
#include "graphics/status/DebugStatusMenu.h"
#include "graphics/window/TestWindow.h"
#include "graphics/window/WindowHandler.h"
#include "network/NetworkTestPeer.h"
#include "terrain/HexTerrain.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

class InterfaceResizeNetworkTest : public ::testing::Test {
protected:
    void TearDown() override {
        client.leave();
    }

    HexWorld* world() const { return manager->getWorld(); }
    uint64_t controlled() const { return world()->getCreatureControlManager()->getControlledCreatureId(); }
    void frame() {
        manager->waitForNextTick();
        manager->tick();
        manager->draw();
    }
    bool framesUntil(const std::function<bool()>& condition, std::chrono::seconds limit = std::chrono::seconds(20)) {
        const auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(limit);
        while (std::chrono::steady_clock::now() < end) {
            frame();
            if (condition()) return true;
        }
        return false;
    }
    template <typename T>
    T* window() const {
        for (auto& menu : manager->getInterface()->getMenus()) {
            if (auto* found = dynamic_cast<T*>(menu.get())) return found;
        }
        return nullptr;
    }
    bool logged(const std::string& message) const {
        const DebugConsoleMenu* console = window<DebugConsoleMenu>();
        if (console == nullptr) return false;
        const auto& messages = console->getMessages();
        return std::find(messages.begin(), messages.end(), message) != messages.end();
    }
    // The window is resized as the player's desktop does it; the game hears
    // of it through the window's resize callback while it polls its events.
    void resize(int width, int height) {
        WindowHandler* shown = manager->getWindow();
        glfwSetWindowSize(shown->getGlfwWindow(), width, height);
        ASSERT_TRUE(framesUntil([&] {
            return shown->getWindowWidth() == static_cast<uint32_t>(width) &&
                   shown->getWindowHeight() == static_cast<uint32_t>(height) &&
                   shown->getFrameBufferWidth() == width && shown->getFrameBufferHeight() == height;
        })) << "the window became " << shown->getWindowWidth() << " x " << shown->getWindowHeight();
    }
    // A left click at an interface point (y up), as the window reports it (y down).
    void click(HexDraw::vec2d point) {
        WindowHandler* shown = manager->getWindow();
        shown->cursorPosCallback(point.x, shown->getWindowHeight() - point.y);
        frame();
        shown->mouseButtonCallback(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
        frame();
        shown->mouseButtonCallback(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
        frame();
    }
    // The middle of a window's close button, at its drawn top-right corner.
    static HexDraw::vec2d closeButtonOf(DebugMovableMenu& shown) {
        const HexDraw::vec2d corner = shown.getDrawnMenuMax();
        const double side = corner.y - shown.getCloseButtonBotY();
        return {corner.x - side / 2, corner.y - side / 2};
    }
    HexDraw::vec2d selectorSlot(const std::string& name) const {
        for (const auto& [slot, centre] : window<DebugMenuSelectorMenu>()->getSlots()) {
            if (slot == name) return centre;
        }
        ADD_FAILURE() << "no slot " << name;
        return {0, 0};
    }
    void joinServer(GameProcess& server, const std::string& worldName) {
        ASSERT_TRUE(server.waitForOutput("World initialization complete.")) << server.output() << server.errors();
        // The client's start-up talks at length; a failed start keeps it.
        testing::internal::CaptureStdout();
        try {
            client.join(serverPort, worldName, "player", 32);
        } catch (const std::exception& error) {
            FAIL() << error.what() << "\n" << testing::internal::GetCapturedStdout();
        }
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(framesUntil([&] { return controlled() != 0 && window<DebugConsoleMenu>() != nullptr; }))
            << server.output();
    }

    // The picture of a window's area in a frame drawn without the swap, so the
    // back buffer still holds it.
    std::vector<uint8_t> pictureOf(const DebugInterfaceMenuI& shown) {
        manager->getRenderer()->draw(manager->getVisualEffectManager());
        glFinish();
        const int width = shown.getMaxX() - shown.getMinX();
        const int height = shown.getMaxY() - shown.getMinY();
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(shown.getMinX(), shown.getMinY(), width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    // Pointer and left button as the window reports them (y from the top).
    void movePointer(HexDraw::vec2d point) {
        WindowHandler* shown = manager->getWindow();
        shown->cursorPosCallback(point.x, shown->getWindowHeight() - point.y);
        frame();
    }
    void button(int action) {
        manager->getWindow()->mouseButtonCallback(GLFW_MOUSE_BUTTON_LEFT, action, 0);
        frame();
    }
    // The windows of the list drawn alone over a colour that no skin holds,
    // read back: where a window's pieces do not meet, that colour shows.
    // Each skinned window's drawn area, a pixel in from its edge, must hold
    // none of it. Returns where the first such pixel of each window lies.
    std::string seamsIn() {
        WindowHandler* shown = manager->getWindow();
        const int width = shown->getFrameBufferWidth();
        const int height = shown->getFrameBufferHeight();
        glClearColor(1, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        manager->getInterface()->draw();
        glFinish();
        std::vector<std::array<uint8_t, 4>> pixels(static_cast<size_t>(width) * height);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        std::ostringstream found;
        const auto look = [&](const std::string& name, HexDraw::vec2d lo, HexDraw::vec2d hi) {
            const int x0 = std::max(0, static_cast<int>(std::ceil(lo.x + 0.5)));
            const int x1 = std::min(width, static_cast<int>(std::floor(hi.x - 1.5)) + 1);
            const int y0 = std::max(0, static_cast<int>(std::ceil(lo.y + 0.5)));
            const int y1 = std::min(height, static_cast<int>(std::floor(hi.y - 1.5)) + 1);
            for (int y = y0; y < y1; ++y) {
                for (int x = x0; x < x1; ++x) {
                    const auto& p = pixels[static_cast<size_t>(y) * width + x];
                    if (p[0] > 240 && p[1] < 16 && p[2] > 240) {
                        found << name << " at (" << x << ", " << y << ") of (" << lo.x << ".." << hi.x << ", " << lo.y
                              << ".." << hi.y << "); ";
                        return;
                    }
                }
            }
        };
        for (const auto& menu : manager->getInterface()->getMenus()) {
            if (auto* selector = dynamic_cast<DebugMenuSelectorMenu*>(menu.get())) {
                // The bar's skin is cut to whole skin pixels around its centre.
                const double texel = static_cast<double>(width) * InterfaceMetrics::TEXEL_PER_WIDTH;
                const HexDraw::vec2d half{texel * std::floor(selector->getSize().x / texel) / 2,
                                          texel * std::floor(selector->getSize().y / texel) / 2};
                look("window selector", {selector->getCenter().x - half.x, selector->getCenter().y - half.y},
                     {selector->getCenter().x + half.x, selector->getCenter().y + half.y});
            }
            auto* window = dynamic_cast<DebugMovableMenu*>(menu.get());
            // The minimap draws its map in place of the skin.
            if (window == nullptr || !window->isDrawEnabled() || dynamic_cast<DebugMiniMapMenu*>(window)) continue;
            const std::string name = window->getName().empty() ? typeid(*window).name() : window->getName();
            look(name, window->getDrawnMenuMin(), window->getDrawnMenuMax());
        }
        return found.str();
    }

    // One root for the suite's clients: the sprite registry of the process
    // keeps the data folder it first read.
    static std::shared_ptr<GameRoot> suiteRoot() {
        static const std::shared_ptr<GameRoot> shared = std::make_shared<GameRoot>();
        return shared;
    }

    WindowedClient client{suiteRoot()};
    std::unique_ptr<HexWorldManager>& manager = client.manager;
    const std::string serverPort = std::to_string(NetworkTestPeer::freeUdpPort());
};

TEST_F(InterfaceResizeNetworkTest, ShrinkingTheWindowToAPixelAndBackKeepsTheConsoleAndTheTrainingChart) {
    if (!test_window::hasDisplay()) GTEST_SKIP() << "no display (DISPLAY is unset)";
    const std::string port = std::to_string(NetworkTestPeer::freeUdpPort());
    GameProcess server({"--disable_graphics", "--flat_terrain", "--world_size", "32", "--world_name", "resize_server",
                        "--port", port});
    ASSERT_TRUE(server.waitForOutput("World initialization complete.")) << server.output() << server.errors();
    testing::internal::CaptureStdout();
    client.join(port, "resize_client", "player", 32);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(framesUntil([&] { return controlled() != 0 && window<DebugConsoleMenu>() != nullptr; }))
        << server.output();
    const uint64_t player = controlled();
    const int width = static_cast<int>(manager->getWindow()->getWindowWidth());
    const int height = static_cast<int>(manager->getWindow()->getWindowHeight());

    // A line said before the resize comes back from the server into the log;
    // the tracker's scores fill the training chart.
    EventHandler::addEvent(HexEvent::makeChatMessageRequestEvent(player, "before the resize"));
    ASSERT_TRUE(framesUntil([&] { return logged("player: before the resize"); })) << server.output();
    HexEvent::ExperienceStatScores scores{};
    const HexCreature::Property trained[10] = {
        HexCreature::MAX_HEALTH,     HexCreature::MAX_STAMINA,    HexCreature::MAX_BLUE_MANA,
        HexCreature::MAX_RED_MANA,   HexCreature::MAX_BROWN_MANA, HexCreature::MAX_WHITE_MANA,
        HexCreature::MAX_BLACK_MANA, HexCreature::MEELE_DICE_LEVEL, HexCreature::RANGED_DICE_LEVEL,
        HexCreature::SPELL_DICE_LEVEL};
    for (int i = 0; i < 10; ++i) scores[i] = {trained[i], 10 - i};
    EventHandler::addEvent(HexEvent::makeExperienceStatScoreEvent(player, scores));
    ASSERT_TRUE(framesUntil([&] {
        const auto* training = window<DebugExperienceStatScoreMenu>();
        return training != nullptr && training->hasScores();
    }));
    const std::vector<uint8_t> chartBefore = pictureOf(*window<DebugExperienceStatScoreMenu>());

    ASSERT_NO_FATAL_FAILURE(resize(2, 2));
    ASSERT_NO_FATAL_FAILURE(resize(1, 1));
    // Said while the window is a single pixel: the line arrives meanwhile.
    EventHandler::addEvent(HexEvent::makeChatMessageRequestEvent(player, "while tiny"));
    ASSERT_TRUE(framesUntil([&] { return logged("player: while tiny"); })) << "the line reaches the tiny window's log";
    ASSERT_NO_FATAL_FAILURE(resize(width, height));

    EXPECT_TRUE(logged("player: before the resize")) << "the console keeps its history";
    EXPECT_TRUE(logged("player: while tiny")) << "and the line that came meanwhile";
    const auto* training = window<DebugExperienceStatScoreMenu>();
    ASSERT_NE(training, nullptr);
    ASSERT_TRUE(training->hasScores()) << "the training window keeps its chart";
    const std::vector<uint8_t> chartAfter = pictureOf(*training);
    ASSERT_EQ(chartAfter.size(), chartBefore.size()) << "the training window keeps its size";
    size_t differing = 0;
    for (size_t i = 0; i < chartAfter.size(); i += 4) {
        for (size_t c = 0; c < 3; ++c) {
            if (std::abs(chartAfter[i + c] - chartBefore[i + c]) > 8) {
                ++differing;
                break;
            }
        }
    }
    EXPECT_LT(differing, chartAfter.size() / 4 / 50) << "the chart is drawn as before the resize";
}

} // namespace

namespace {

TEST_F(InterfaceResizeNetworkTest, AWindowThePlayerClosedStaysClosedThroughAResize) {
    if (!test_window::hasDisplay()) GTEST_SKIP() << "no display (DISPLAY is unset)";
    GameProcess server({"--disable_graphics", "--flat_terrain", "--world_size", "32", "--world_name", "closed_server",
                        "--port", serverPort});
    ASSERT_NO_FATAL_FAILURE(joinServer(server, "closed_client"));
    const int width = static_cast<int>(manager->getWindow()->getWindowWidth());
    const int height = static_cast<int>(manager->getWindow()->getWindowHeight());

    // The experience window goes with its X, the training window through its
    // slot of the window selector.
    DebugExperienceMenu* experience = window<DebugExperienceMenu>();
    ASSERT_NE(experience, nullptr);
    click(closeButtonOf(*experience));
    ASSERT_TRUE(framesUntil([&] { return window<DebugExperienceMenu>() == nullptr; })) << "the X closes it";
    ASSERT_NE(window<DebugExperienceStatScoreMenu>(), nullptr);
    click(selectorSlot("stat_menu"));
    ASSERT_TRUE(framesUntil([&] { return window<DebugExperienceStatScoreMenu>() == nullptr; }))
        << "the selector closes it";
    const size_t open = manager->getInterface()->getMenus().size();

    ASSERT_NO_FATAL_FAILURE(resize(width - 200, height - 100));
    ASSERT_NO_FATAL_FAILURE(resize(width, height));
    EXPECT_EQ(window<DebugExperienceMenu>(), nullptr) << "the experience window stays closed";
    EXPECT_EQ(window<DebugExperienceStatScoreMenu>(), nullptr) << "the training window stays closed";
    EXPECT_NE(window<DebugStatusMenu>(), nullptr) << "an open window stays open";
    EXPECT_EQ(manager->getInterface()->getMenus().size(), open) << "the same windows as before the resize";
    EXPECT_EQ(window<DebugMenuSelectorMenu>()->getButtonState("experience_menu"), 0);

    // The selector opens it again after the resize.
    click(selectorSlot("experience_menu"));
    EXPECT_TRUE(framesUntil([&] { return window<DebugExperienceMenu>() != nullptr; })) << "the selector reopens it";
}

} // namespace

namespace {

TEST_F(InterfaceResizeNetworkTest, TheWindowsPiecesMeetAtOddSizesWhileDraggedAndResized) {
    if (!test_window::hasDisplay()) GTEST_SKIP() << "no display (DISPLAY is unset)";
    GameProcess server({"--disable_graphics", "--flat_terrain", "--world_size", "32", "--world_name", "seams_server",
                        "--port", serverPort});
    ASSERT_NO_FATAL_FAILURE(joinServer(server, "seams_client"));
    const int width = static_cast<int>(manager->getWindow()->getWindowWidth());
    const int height = static_cast<int>(manager->getWindow()->getWindowHeight());

    for (const auto& [w, h] :
         std::vector<std::pair<int, int>>{{width, height}, {1201, 677}, {1111, 653}, {1279, 719}, {947, 601}}) {
        SCOPED_TRACE(::testing::Message() << "window " << w << " x " << h);
        ASSERT_NO_FATAL_FAILURE(resize(w, h));
        auto* console = window<DebugConsoleMenu>();
        ASSERT_NE(console, nullptr);
        if (!console->isOpen()) {
            manager->getWindow()->keyCallback(GLFW_KEY_TAB, 0, GLFW_PRESS, 0);
            manager->getWindow()->keyCallback(GLFW_KEY_TAB, 0, GLFW_RELEASE, 0);
            ASSERT_TRUE(framesUntil([&] { return console->isOpen(); })) << "Tab opens the console";
        }
        EXPECT_EQ(seamsIn(), "") << "as laid out";

        // The console dragged by its body a pixel at a time, then let go.
        const HexDraw::vec2d grip{console->getMinX() + 60.0, console->getMaxY() - 40.0};
        movePointer(grip);
        button(GLFW_PRESS);
        for (int step = 1; step <= 12; ++step) {
            movePointer({grip.x + step, grip.y + step / 3});
            EXPECT_EQ(seamsIn(), "") << "console dragged " << step << " px";
        }
        button(GLFW_RELEASE);
        EXPECT_EQ(seamsIn(), "") << "console let go";

        // The battle list's left edge pulled out a pixel at a time.
        auto* battle = window<DebugInterfaceCreatureMenu>();
        ASSERT_NE(battle, nullptr);
        const HexDraw::vec2d edge{battle->getMinX() + 3.0, (battle->getMinY() + battle->getMaxY()) / 2.0};
        movePointer(edge);
        button(GLFW_PRESS);
        for (int step = 1; step <= 9; ++step) {
            movePointer({edge.x - step, edge.y});
            EXPECT_EQ(seamsIn(), "") << "battle list " << step << " px wider";
        }
        button(GLFW_RELEASE);
        EXPECT_EQ(battle->getMinX(), static_cast<int>(edge.x) - 3 - 9) << "the edge followed the pointer";

        // The inventory dragged by its top bar.
        auto* inventory = window<DebugInventoryMenu>();
        ASSERT_NE(inventory, nullptr);
        const HexDraw::vec2d bar{(inventory->getMinX() + inventory->getMaxX()) / 2.0, inventory->getMaxY() - 6.0};
        movePointer(bar);
        button(GLFW_PRESS);
        for (int step = 1; step <= 7; ++step) {
            movePointer({bar.x - step, bar.y - 2 * step});
            EXPECT_EQ(seamsIn(), "") << "inventory dragged " << step << " px";
        }
        button(GLFW_RELEASE);
        EXPECT_EQ(seamsIn(), "") << "inventory let go";
    }
}

} // namespace
