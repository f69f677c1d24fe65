// The commands of the console window, typed by the player of a windowed
// client joined over loopback to a headless server (a child process): the
// client's copy of the world changes only through its server, so the window
// runs no command that would change it; "/pos" answers in the window's own
// log, and a command that would change the world is refused there.
#include "client/PlayerConsoleCommands.h"
#include "GameProcess.h"
#include "GameRoot.h"
#include "HexWorld.h"
#include "HexWorldManager.h"
#include "MainLoopFlags.h"
#include "TickHandler.h"
#include "WindowedClient.h"
#include "control/HexCreatureControlManager.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "graphics/hud/DebugConsoleMenu.h"
#include "graphics/interface/DebugInterface.h"
#include "graphics/interface/TextField.h"
#include "graphics/window/TestWindow.h"
#include "network/NetworkTestPeer.h"
#include "terrain/HexTerrain.h"

#include <GLFW/glfw3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>

namespace {

// Drives a whole windowed client frame by frame. Input enters through the window's callbacks, and
// the results are read from the client's world and from the messages of its console.
class PlayerConsoleCommandsTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Runs after a failed assertion or a skip too, so the client leaves however the test ends.
        client.leave();
    }

    HexWorld* world() const { return manager->getWorld(); }
    HexCreature* player() const {
        // Looked up anew on each call, so it follows the creature controlled at that moment. The
        // id is 0 until the client controls one, and callers have to wait for that before using
        // the result.
        return world()->getCreature(world()->getCreatureControlManager()->getControlledCreatureId());
    }
    void frame() {
        manager->waitForNextTick();
        manager->tick();
        manager->draw();
    }
    // The condition is checked after each frame, never before the first. The time limit is looked
    // at between frames, so one slow frame can overrun it.
    bool framesUntil(const std::function<bool()>& condition, std::chrono::seconds limit = std::chrono::seconds(20)) {
        const auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(limit);
        while (std::chrono::steady_clock::now() < end) {
            frame();
            if (condition()) return true;
        }
        return false;
    }
    void key(int glfwKey) {
        // Press and release each get a frame of their own, so the client handles the press before
        // the release arrives.
        manager->getWindow()->keyCallback(glfwKey, 0, GLFW_PRESS, 0);
        frame();
        manager->getWindow()->keyCallback(glfwKey, 0, GLFW_RELEASE, 0);
        frame();
    }
    // Types a line into the console and sends it; Enter gives the field the
    // keyboard first when a click took it away.
    void typeLine(const std::string& line) {
        if (!console()->getTextField().hasTextFocus()) key(GLFW_KEY_ENTER);
        // The cast keeps a character above 127 from turning negative where char is signed, which
        // would make it a huge code point.
        for (char c : line) manager->getWindow()->characterCallback(static_cast<unsigned char>(c));
        // The typed characters are handled in this frame, before Enter sends the line.
        frame();
        key(GLFW_KEY_ENTER);
    }
    DebugConsoleMenu* console() const {
        for (auto& menu : manager->getInterface()->getMenus()) {
            if (auto* window = dynamic_cast<DebugConsoleMenu*>(menu.get())) return window;
        }
        // Null when the interface has no console; the test asserts that there is one before it
        // types.
        return nullptr;
    }
    // Looks for the whole message, not a part of it, anywhere in the log.
    bool logged(const std::string& message) const {
        const auto& messages = console()->getMessages();
        return std::find(messages.begin(), messages.end(), message) != messages.end();
    }

    WindowedClient client;
    // Another name for the client's own pointer, so it shows whatever the client puts there on
    // joining. It must be declared after the client it refers to.
    std::unique_ptr<HexWorldManager>& manager = client.manager;
};

TEST_F(PlayerConsoleCommandsTest, TheWindowOfAClientRunsNoCommandThatChangesItsCopyAndAnswersInItsLog) {
    if (!test_window::hasDisplay()) GTEST_SKIP() << "no display (DISPLAY is unset)";
    const std::string port = std::to_string(NetworkTestPeer::freeUdpPort());
    GameProcess server({"--disable_graphics", "--flat_terrain", "--world_size", "48", "--world_name", "console_server",
                        "--port", port, "--debug_port", "0"});
    // The client joins only once the server has reported its world ready.
    ASSERT_TRUE(server.waitForOutput("World initialization complete.")) << server.output() << server.errors();

    testing::internal::CaptureStdout();
    client.join(port, "console_client", "player");
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(framesUntil([&] {
        // The id is tested first, because player() can be used only when a creature is controlled.
        // A walkable tile under it shows that the ground there has arrived as well.
        const uint64_t me = world()->getCreatureControlManager()->getControlledCreatureId();
        return me != 0 && world()->getTerrain()->isTileWalkable(player()->getPos());
    })) << server.output();
    ASSERT_NE(console(), nullptr);
    // What the client's copy holds once the ground around the creature has come.
    frame();
    // Gathers the ids in sorted sets, so the comparisons below do not depend on the order of the
    // world's containers.
    const auto ids = [](const auto& all) {
        std::set<uint64_t> found;
        for (const auto& [id, thing] : all) found.insert(id);
        return found;
    };
    const std::set<uint64_t> itemsBefore = ids(world()->getAllItems());
    const std::set<uint64_t> creaturesBefore = ids(world()->getAllCreatures());
    const HexCoord at = player()->getPos();

    key(GLFW_KEY_TAB);
    ASSERT_TRUE(console()->isOpen());
    // The terminal output is captured while the commands run, so that an answer printed there
    // instead of in the window would be noticed.
    testing::internal::CaptureStdout();
    for (const char* line : {"/spawn_item ruler", "/spawn_creature alpaca", "/teleport player 3,3,1", "/skill melee 50",
                             "/control 1", "/pos"}) {
        typeLine(line);
    }
    // Thirty more frames give a change coming back from the server time to show up before the copy
    // is compared.
    for (int i = 0; i < 30; ++i) frame();
    const std::string printed = testing::internal::GetCapturedStdout();

    EXPECT_EQ(ids(world()->getAllItems()), itemsBefore) << "no item made in the client's copy";
    EXPECT_EQ(ids(world()->getAllCreatures()), creaturesBefore) << "no creature made in the client's copy";
    EXPECT_EQ(player()->getPos(), at) << "the creature was not moved in the client's copy";
    // 50 is the level that the /skill line asked for.
    EXPECT_NE(player()->getProperty(HexCreature::MEELE_DICE_LEVEL, HexCreature::EFFECTIVE_PROPERTIES), 50);
    EXPECT_TRUE(logged("pos = " + at.toStr())) << "/pos answers in the console window";
    EXPECT_EQ(printed.find("pos = "), std::string::npos) << "and not on the terminal: " << printed;
    for (const char* word : {"/spawn_item", "/spawn_creature", "/teleport", "/skill", "/control"}) {
        EXPECT_TRUE(
            logged(std::string(word) + " is not a command of the game window. " + PlayerConsoleCommands::COMMANDS_LINE))
            << word << " is refused in the window";
    }

    // "/goto" asks the server for a walk, as a middle click does.
    const HexCoord goal(at.q - 2, at.r, at.z);
    typeLine("/goto " + std::to_string(goal.q) + "," + std::to_string(goal.r) + "," + std::to_string(goal.z));
    // The position is read from the client's copy, so this passes only once the walk has come back
    // from the server.
    EXPECT_TRUE(framesUntil([&] { return player()->getPos() == goal; })) << "the server walked the creature";
    // The middle part is not a number, so the line is answered with an error that quotes it.
    typeLine("/goto 1,x,1");
    EXPECT_TRUE(logged("goto: '1,x,1' is not a cell q,r,z."));
    typeLine("/");
    EXPECT_EQ(console()->getMessages().back(), PlayerConsoleCommands::COMMANDS_LINE);
}

} // namespace
