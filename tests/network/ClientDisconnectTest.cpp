// A client learns that its connection has ended, and says so: at once, with
// the server's reason, when its server stops (the server's disconnect names
// the server's own id for the link, which the client takes as its own), after
// the time-out when the server vanishes without a word, and at once with the
// reason when the server refuses its profile because that profile already
// plays on another connection (it then stops asking). A headless client ends,
// with an error line and status 1 when it never got to play; a windowed one
// leaves its world for the title screen with the message, and with it the
// recoloured sprites of that server, whose numbers the next server reuses.
#include "GameProcess.h"
#include "GameRoot.h"
#include "HexWorldManager.h"
#include "HexWorld.h"
#include "MainLoopFlags.h"
#include "NetworkTestPeer.h"
#include "TickHandler.h"
#include "WindowedClient.h"
#include "control/HexCreatureControlManager.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "graphics/SpriteManager.h"
#include "graphics/SpriteSheets.h"
#include "graphics/hud/DebugConsoleMenu.h"
#include "graphics/interface/DebugInterface.h"
#include "graphics/menus/TitleMenu.h"
#include "graphics/window/TestWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr const char* LOST = "Lost the connection to the server.";
constexpr const char* PROFILE_IN_USE = "This profile already plays on another connection to the server.";
constexpr const char* STOPPED = "The server has stopped.";

size_t countOf(const std::string& text, const std::string& piece) {
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
    return count;
}

// Polls the client's "view" record until it names a controlled creature.
bool waitForControl(GameProcess& client, std::chrono::seconds limit = 30s) {
    static const std::regex controlled("view controlled ([1-9][0-9]*) pos");
    const auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(limit);
    size_t seen = 0;
    while (std::chrono::steady_clock::now() < end) {
        client.send("view 1\n");
        std::this_thread::sleep_for(200ms);
        const std::string out = client.output();
        if (countOf(out, "view end\n") > seen) {
            seen = countOf(out, "view end\n");
            if (std::regex_search(out, controlled)) return true;
        }
    }
    return false;
}

std::vector<std::string> serverArguments(const std::string& port, const std::string& name) {
    return {"--disable_graphics", "--flat_terrain", "--world_size", "48", "--world_name", name, "--port", port};
}

std::vector<std::string> clientArguments(const std::string& port) {
    return {"--disable_graphics", "--ip", "127.0.0.1", "--port", port, "--world_size", "48"};
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(ClientDisconnectTest, AClientEndsAtOnceWhenItsServerStopsAndAfterTheTimeOutWhenItVanishes) {
    // The server stops: its disconnect reaches the client, which ends well
    // before any time-out (1000 ticks, ten seconds, and more).
    {
        const std::string port = std::to_string(NetworkTestPeer::freeUdpPort());
        GameProcess server(serverArguments(port, "stopping"));
        ASSERT_TRUE(server.waitForOutput("World initialization complete.")) << server.output() << server.errors();
        GameProcess client(clientArguments(port));
        ASSERT_TRUE(waitForControl(client)) << client.output() << client.errors();

        const auto stopped = std::chrono::steady_clock::now();
        server.send("stop\n");
        ASSERT_TRUE(client.waitForOutput(LOST, 20s)) << client.output();
        EXPECT_LT(secondsSince(stopped), 5.0) << "the client waited for its time-out";
        // A client that played ends well, with the server's reason.
        EXPECT_EQ(client.wait(20s, true), 0) << client.errors();
        EXPECT_NE(client.output().find(std::string(LOST) + "\n" + STOPPED + "\n"), std::string::npos)
            << client.output();
        EXPECT_EQ(server.wait(30s), 0) << server.errors();
    }
    // The server is killed: nothing tells the client, whose time-out ends it.
    {
        const std::string port = std::to_string(NetworkTestPeer::freeUdpPort());
        GameProcess server(serverArguments(port, "vanishing"));
        ASSERT_TRUE(server.waitForOutput("World initialization complete.")) << server.output() << server.errors();
        GameProcess client(clientArguments(port));
        ASSERT_TRUE(waitForControl(client)) << client.output() << client.errors();

        server.signal(SIGKILL);
        server.wait(10s);
        ASSERT_TRUE(client.waitForOutput(LOST, 40s)) << client.output();
        EXPECT_EQ(client.wait(20s, true), 0) << client.errors();
    }
}

TEST(ClientDisconnectTest, AProfileThatAlreadyPlaysElsewhereIsToldWhyAndStopsAsking) {
    const std::string port = std::to_string(NetworkTestPeer::freeUdpPort());
    GameProcess server(serverArguments(port, "one_profile"));
    ASSERT_TRUE(server.waitForOutput("World initialization complete.")) << server.output() << server.errors();

    auto firstRoot = std::make_shared<GameRoot>();
    GameProcess first(clientArguments(port), firstRoot);
    ASSERT_TRUE(waitForControl(first)) << first.output() << first.errors();

    // A second game with the first one's profile.
    auto secondRoot = std::make_shared<GameRoot>();
    std::filesystem::create_directories(secondRoot->saves());
    std::filesystem::copy_file(firstRoot->saves() / "user_profile.txt", secondRoot->saves() / "user_profile.txt");
    GameProcess second(clientArguments(port), secondRoot);
    ASSERT_TRUE(second.waitForOutput(PROFILE_IN_USE, 20s)) << second.output() << second.errors();
    EXPECT_NE(second.output().find(std::string(LOST) + "\n" + PROFILE_IN_USE), std::string::npos) << second.output();
    // It never got to play: one error line with the reason, status 1.
    EXPECT_EQ(second.wait(20s, true), 1) << second.errors();
    EXPECT_EQ(second.errors(),
              "Error. This client could not join the server at 127.0.0.1:" + port + ": " + PROFILE_IN_USE + "\n");

    // Refused once, not once a second: the second game asked no more.
    std::this_thread::sleep_for(GameProcess::timeLimit(2500ms));
    EXPECT_EQ(countOf(server.output(), "Refused a log-in of a profile that already plays on another connection."), 1u)
        << server.output();
    // The first player plays on.
    EXPECT_TRUE(waitForControl(first, 5s));
    EXPECT_EQ(first.output().find(LOST), std::string::npos) << first.output();

    first.send("stop\n");
    EXPECT_EQ(first.wait(20s), 0) << first.errors();
    server.send("stop\n");
    EXPECT_EQ(server.wait(30s), 0) << server.errors();
}

// The windowed client is hosted in the test process, as a player's game is.
class ClientDisconnectWindowTest : public ::testing::Test {
protected:
    void TearDown() override {
        DebugConsoleMenu::setCommandRunner({});
        if (manager) {
            manager->terminate();
            manager.reset();
        }
        EventHandler::getInstance()->reset();
        hex_running = false;
    }

    // One pass of the windowed main loop: a tick, a frame, the checks after it.
    void frame() {
        manager->waitForNextTick();
        manager->tick();
        manager->draw();
        manager->returnToTitleIfDisconnected();
    }

    WindowedClient client;
    std::unique_ptr<HexWorldManager>& manager = client.manager;
};

TEST_F(ClientDisconnectWindowTest, AWindowedClientWhoseServerStopsGoesBackToTheTitleScreenSayingSo) {
    if (!test_window::hasDisplay()) GTEST_SKIP() << "no display (DISPLAY is unset)";
    const std::string port = std::to_string(NetworkTestPeer::freeUdpPort());
    GameProcess server(serverArguments(port, "window_client"));
    ASSERT_TRUE(server.waitForOutput("World initialization complete.")) << server.output() << server.errors();

    testing::internal::CaptureStdout();
    client.join(port, "window_client", "player");
    const auto until = [&](const std::function<bool()>& condition, std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(limit);
        while (std::chrono::steady_clock::now() < end) {
            frame();
            if (condition()) return true;
        }
        return false;
    };
    const bool controlled = until(
        [&] {
            return manager->getWorld() != nullptr &&
                   manager->getWorld()->getCreatureControlManager()->getControlledCreatureId() != 0;
        },
        20s);
    // The player's creature is drawn with its recoloured sprite, a custom id
    // of this server's: the window asks for it and builds its sheet.
    uint64_t looks = 0;
    const bool drawn = controlled && until(
        [&] {
            HexWorld* world = manager->getWorld();
            const uint64_t creature = world->getCreatureControlManager()->getControlledCreatureId();
            looks = static_cast<uint64_t>(world->getCreature(creature)->getProperty(
                HexCreature::GRAPHICS_ID, HexCreature::EFFECTIVE_PROPERTIES));
            return SpriteManager::getInstance()->getImagePath(looks).empty() &&
                   SpriteSheets::getInstance()->hasSprite(looks);
        },
        20s);
    const std::string startOutput = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(controlled) << startOutput << server.output();
    ASSERT_TRUE(drawn) << "sprite " << looks << "\n" << startOutput;

    const auto stopped = std::chrono::steady_clock::now();
    server.send("stop\n");
    TitleMenu* title = nullptr;
    ASSERT_TRUE(until(
        [&] {
            title = manager->getInterface()->getTitleMenu();
            return title != nullptr && title->getState() == TitleMenu::WORLD_START_FAILED;
        },
        20s));
    EXPECT_LT(secondsSince(stopped), 5.0);
    EXPECT_EQ(title->getFailureMessage(), std::string(LOST) + "\n" + STOPPED);
    EXPECT_EQ(manager->getWorld(), nullptr);
    // The next server gives that number to another sprite: the sheet is gone.
    EXPECT_FALSE(SpriteSheets::getInstance()->hasSprite(looks));
    // The title screen lives on: frames go on being drawn without a world.
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_TRUE(hex_running);
    EXPECT_EQ(server.wait(30s), 0) << server.errors();
}

} // namespace
