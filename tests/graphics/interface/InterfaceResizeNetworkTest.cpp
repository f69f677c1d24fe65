// A resize of the game window keeps what its windows hold: the player of a
// windowed client joined over loopback to a headless server (a child process)
// shrinks the window to 2 x 2 and 1 x 1 and back through the window's own
// resize callback. The console keeps its history and takes the chat line the
// server sent while the window was tiny; the training window keeps its chart.
#include "GameProcess.h"
#include "HexWorld.h"
#include "HexWorldManager.h"
#include "WindowedClient.h"
#include "control/HexCreatureControlManager.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "graphics/hud/DebugConsoleMenu.h"
#include "graphics/interface/DebugInterface.h"
#include "graphics/renderer/DebugDraw.h"
#include "graphics/status/DebugExperienceStatScoreMenu.h"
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

    WindowedClient client;
    std::unique_ptr<HexWorldManager>& manager = client.manager;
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
