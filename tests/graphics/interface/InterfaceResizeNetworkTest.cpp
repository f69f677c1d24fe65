// A resize of the game window keeps what its windows hold: the player of a
// windowed client joined over loopback to a headless server (a child process)
// shrinks the window to 2 x 2 and 1 x 1 and back through the window's own
// resize callback. The console keeps its history and takes the chat line the
// server sent while the window was tiny; the training window keeps its chart.
// A window the player closed, with its X or through the window selector,
// stays closed through a resize, and the selector still opens it again.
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
#include "graphics/hud/DebugMenuSelectorMenu.h"
#include "graphics/interface/DebugInterface.h"
#include "graphics/interface/DebugMovableMenu.h"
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
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <functional>
#include <string>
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
