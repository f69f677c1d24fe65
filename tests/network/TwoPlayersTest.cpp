// Two players on one server, each in its own process, on the loopback
// address: a headless server child, a windowed client in the test process
// whose creature is walked with the movement keys through the window's key
// callback, and a headless client child. The second player's own copy of the
// world (its console's "view" record) follows the first player's creature
// step by step, and agrees with the server's.
#include "ConsoleView.h"
#include "GameProcess.h"
#include "GameRoot.h"
#include "HexWorld.h"
#include "HexWorldManager.h"
#include "MainLoopFlags.h"
#include "NetworkTestPeer.h"
#include "TickHandler.h"
#include "WindowedClient.h"
#include "control/HexCreatureControlManager.h"
#include "creatures/HexCreature.h"
#include "geometry/HexCoord.h"
#include "events/EventHandler.h"
#include "graphics/hud/DebugConsoleMenu.h"
#include "graphics/window/TestWindow.h"

#include <GLFW/glfw3.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using console_view::countOf;
using console_view::view;

// Where the record places the creature; none when it holds no such creature.
std::optional<HexCoord> positionIn(const std::string& record, uint64_t creature) {
    std::smatch match;
    const std::regex line("view creature " + std::to_string(creature) + " pos \\((-?[0-9]+),(-?[0-9]+),(-?[0-9]+)\\)");
    if (!std::regex_search(record, match, line)) return std::nullopt;
    return HexCoord(std::stoi(match[1].str()), std::stoi(match[2].str()), std::stoi(match[3].str()));
}

class TwoPlayersTest : public ::testing::Test {
protected:
    void TearDown() override {
        DebugConsoleMenu::setCommandRunner({});
        endClientGame(manager);
    }

    HexWorld* world() const { return manager->getWorld(); }
    HexCreature* player() const {
        return world()->getCreature(world()->getCreatureControlManager()->getControlledCreatureId());
    }

    // One frame of the windowed client at the game's pace: a tick, then the
    // world and its windows drawn.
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
    // The key tapped in the window (released before a held key's repeat);
    // false when the creature did not leave its cell.
    bool stepWith(int glfwKey) {
        const HexCoord before = player()->getPos();
        manager->getWindow()->keyCallback(glfwKey, 0, GLFW_PRESS, 0);
        frame();
        manager->getWindow()->keyCallback(glfwKey, 0, GLFW_RELEASE, 0);
        return framesUntil([&] { return player()->getPos() != before; }, std::chrono::seconds(5));
    }

    std::unique_ptr<HexWorldManager> manager;
};

TEST_F(TwoPlayersTest, ASecondClientSeesTheFirstPlayersCreatureWalk) {
    if (!test_window::hasDisplay()) GTEST_SKIP() << "no display (DISPLAY is unset)";
    const std::string port = std::to_string(NetworkTestPeer::freeUdpPort());
    GameProcess server({"--disable_graphics", "--flat_terrain", "--world_size", "48", "--world_name", "two_players",
                        "--port", port});
    ASSERT_TRUE(server.waitForOutput("World initialization complete.")) << server.output() << server.errors();

    // The first player: a window in this process, joined over loopback.
    GameRoot root;
    std::string program = root.program();
    char* argv[2] = {program.data(), nullptr};
    hex_running = true;
    speed_fast = false;
    TickHandler::getInstance()->resumeTicking();
    testing::internal::CaptureStdout();
    manager = std::make_unique<HexWorldManager>();
    manager->initialize(1, argv);
    manager->enableGraphics();
    manager->initializeWorld(1, 48, FLAT_TERRAIN, false, false, "first_player", "127.0.0.1",
                             static_cast<uint32_t>(std::stoul(port)), 0, "player");
    const std::string startOutput = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(framesUntil([&] { return world()->getCreatureControlManager()->getControlledCreatureId() != 0; }))
        << startOutput << server.output();
    const uint64_t first = player()->getId();

    // The second player: a headless client process.
    GameProcess second({"--disable_graphics", "--ip", "127.0.0.1", "--port", port, "--world_size", "48"});
    ASSERT_TRUE(second.waitForOutput("World initialization complete.")) << second.output() << second.errors();

    // Frames keep the first client's connection alive while the second one
    // waits; its record must show the first creature where it stands.
    const auto secondSees = [&](const HexCoord& cell) {
        std::optional<HexCoord> seen;
        auto lastAsk = std::chrono::steady_clock::time_point{};
        const bool agreed = framesUntil(
            [&] {
                if (std::chrono::steady_clock::now() - lastAsk < std::chrono::milliseconds(200)) return false;
                lastAsk = std::chrono::steady_clock::now();
                seen = positionIn(view(second, "8"), first);
                return seen == cell;
            },
            std::chrono::seconds(20));
        return agreed ? ::testing::AssertionSuccess()
                      : ::testing::AssertionFailure()
                            << "the second client sees creature " << first << " at "
                            << (seen ? seen->toStr() : std::string("no cell")) << ", not at " << cell.toStr();
    };
    const HexCoord start = player()->getPos();
    ASSERT_TRUE(secondSees(start)) << second.output() << second.errors();

    // W walks the creature the way the camera looks, one column a tap; if
    // the second player's creature stands in the way, the keys that walk
    // sideways are tried.
    std::vector<HexCoord> cells{start};
    for (int step = 0; step < 3; ++step) {
        bool moved = false;
        for (int glfwKey : {GLFW_KEY_W, GLFW_KEY_E, GLFW_KEY_Q, GLFW_KEY_D}) {
            if ((moved = stepWith(glfwKey))) break;
        }
        ASSERT_TRUE(moved) << "no movement key moved the creature from " << player()->getPos().toStr();
        // Frames until the step is done: the creature stands on its cell.
        ASSERT_TRUE(framesUntil([&] { return player()->getPos() == player()->getTargetPos(); }, std::chrono::seconds(5)));
        cells.push_back(player()->getPos());
        EXPECT_EQ(cells.back().getDistance2d(cells[cells.size() - 2]), 1)
            << "one column a step: " << cells[cells.size() - 2].toStr() << " -> " << cells.back().toStr();
        // The second client follows each step.
        EXPECT_TRUE(secondSees(cells.back()));
    }
    EXPECT_NE(cells.back(), start);

    // The server holds the creature on the same cell as both clients.
    const std::string serverRecord = view(server, "8 " + std::to_string(first));
    EXPECT_EQ(positionIn(serverRecord, first), cells.back()) << serverRecord;

    second.send("stop\n");
    EXPECT_EQ(second.wait(std::chrono::seconds(20)), 0) << second.errors();
    manager->sendDisconnectRequest();
    manager->terminate();
    manager.reset();
    server.send("stop\n");
    EXPECT_EQ(server.wait(std::chrono::seconds(30)), 0) << server.errors();
    EXPECT_EQ(countOf(server.errors(), "Error"), 0u) << server.errors();
}

} // namespace
