// The console on a headless client's standard input, with its server as a
// second process on the loopback address: the client's world is a copy of
// the server's, so its console runs the read-outs and the requests that the
// server judges, and answers every command that would change the copy with
// one line, changing nothing.
#include "ConsoleView.h"
#include "GameProcess.h"
#include "NetworkTestPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>

namespace {

using console_view::controlledId;
using console_view::countOf;
using console_view::view;

// Polls both records around the client's creature until they agree, or the
// time runs out; returns the last pair.
std::pair<std::string, std::string> agreedViews(GameProcess& client, GameProcess& server,
                                                std::chrono::seconds limit) {
    std::pair<std::string, std::string> views;
    const auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(limit);
    while (std::chrono::steady_clock::now() < end) {
        views.first = view(client, "3");
        const std::string id = controlledId(views.first);
        if (!id.empty() && id != "0") {
            views.second = view(server, "3 " + id);
            if (views.first == views.second) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return views;
}

TEST(ClientConsoleTest, AClientsConsoleRefusesWhatWouldChangeItsCopyWithOneLineAndRunsTheRest) {
    const std::string port = std::to_string(NetworkTestPeer::freeUdpPort());
    GameProcess server({"--disable_graphics", "--flat_terrain", "--world_size", "48", "--world_name", "client_console",
                        "--port", port});
    ASSERT_TRUE(server.waitForOutput("World initialization complete.")) << server.output() << server.errors();
    GameProcess client({"--disable_graphics", "--ip", "127.0.0.1", "--port", port, "--world_size", "48"});
    ASSERT_TRUE(client.waitForOutput("World initialization complete.")) << client.output() << client.errors();
    const auto [joined, serverJoined] = agreedViews(client, server, std::chrono::seconds(20));
    ASSERT_EQ(joined, serverJoined) << client.output() << client.errors();
    ASSERT_FALSE(controlledId(joined).empty()) << joined;

    const std::string refused = ": only the server changes the world; a client runs stop, debug_global_waypoints, "
                                "draw_order, control, goto, pos, view, info, pop, population, stocks and tasks.\n";
    const std::vector<std::string> commands = {"spawn_item ruler", "spawn_creature alpaca", "skill melee 5",
                                               "teleport a 1,1,1", "start_brain",          "stop_brain",
                                               "save",             "speed_fast",           "speed_normal"};
    for (const std::string& command : commands) client.send(command + "\n");
    client.send("info\n");
    ASSERT_TRUE(client.waitForOutput("num_creatures = ")) << client.output();
    const std::string out = client.output();
    for (const std::string& command : commands) {
        const std::string word = command.substr(0, command.find(' '));
        EXPECT_EQ(countOf(out, word + refused), 1u) << command << " is answered once:\n" << out;
    }
    EXPECT_LT(out.find(std::string("speed_normal") + refused), out.find("num_creatures = "))
        << "each answer comes as its command runs";

    // Nothing was made or moved: the copy still agrees with the server's,
    // with the same creatures and items as before.
    const auto [after, serverAfter] = agreedViews(client, server, std::chrono::seconds(10));
    EXPECT_EQ(after, serverAfter);
    EXPECT_EQ(countOf(after, "view creature "), countOf(joined, "view creature ")) << after;
    EXPECT_EQ(countOf(after, "view item "), countOf(joined, "view item ")) << after;

    client.send("stop\n");
    EXPECT_EQ(client.wait(), 0) << client.errors();
    server.send("stop\n");
    EXPECT_EQ(server.wait(), 0) << server.errors();
}

} // namespace
