// A headless server and two clients as processes on the loopback address: a
// client joins, logs its player in and, from the server's events alone, holds
// the same columns, creatures, positions and health around its creature as
// the server (compared through the "view" record that both print); it follows
// its creature as it walks, and two clients see each other's creature.
#include "ConsoleView.h"
#include "GameProcess.h"
#include "NetworkTestPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>

namespace {

using console_view::controlledId;
using console_view::view;

// Polls both records until they agree (the client's copy catches up with
// the server's) and the client's holds the text, or the time runs out;
// returns the last pair.
std::pair<std::string, std::string> agreedViews(GameProcess& client, GameProcess& server, const std::string& radius,
                                                std::chrono::seconds limit, const std::string& mustHold = "") {
    std::pair<std::string, std::string> views;
    const auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(limit);
    while (std::chrono::steady_clock::now() < end) {
        views.first = view(client, radius);
        const std::string id = controlledId(views.first);
        if (!id.empty() && id != "0") {
            views.second = view(server, radius + " " + id);
            if (views.first == views.second && views.first.find(mustHold) != std::string::npos) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return views;
}

TEST(NetworkJoinTest, ClientsHoldTheServersWorldAroundTheirCreaturesAndSeeEachOther) {
    const std::string port = std::to_string(NetworkTestPeer::freeUdpPort());
    GameProcess server({"--disable_graphics", "--flat_terrain", "--world_size", "48", "--world_name", "join_server",
                        "--port", port});
    ASSERT_TRUE(server.waitForOutput("World initialization complete.")) << server.output() << server.errors();

    GameProcess first({"--disable_graphics", "--ip", "127.0.0.1", "--port", port, "--world_size", "48"});
    ASSERT_TRUE(first.waitForOutput("World initialization complete.")) << first.output() << first.errors();

    // Joined, logged in, and the columns within 8 of its creature arrived.
    auto [firstView, serverView] = agreedViews(first, server, "8", std::chrono::seconds(20));
    ASSERT_FALSE(firstView.empty()) << first.output() << first.errors();
    EXPECT_EQ(firstView, serverView) << first.errors();
    EXPECT_NE(firstView.find("view creature " + controlledId(firstView) + " pos"), std::string::npos) << firstView;
    EXPECT_EQ(firstView.find("view columns 0 "), std::string::npos) << firstView;

    // It walks three columns on; the client follows it.
    std::smatch pos;
    ASSERT_TRUE(std::regex_search(firstView, pos, std::regex("view controlled [0-9]+ pos \\((-?[0-9]+),(-?[0-9]+),(-?[0-9]+)\\)")));
    const int q = std::stoi(pos[1].str());
    const int r = std::stoi(pos[2].str());
    const int z = std::stoi(pos[3].str());
    const std::string target = "(" + std::to_string(q + 3) + "," + std::to_string(r) + "," + std::to_string(z) + ")";
    first.send("goto " + std::to_string(q + 3) + "," + std::to_string(r) + "," + std::to_string(z) + "\n");
    const std::string arrived = "view controlled " + controlledId(firstView) + " pos " + target;
    std::tie(firstView, serverView) = agreedViews(first, server, "8", std::chrono::seconds(20), arrived);
    EXPECT_EQ(firstView, serverView);
    EXPECT_NE(firstView.find(arrived), std::string::npos)
        << firstView << server.output();

    // A second player joins; each client sees the other's creature.
    GameProcess second({"--disable_graphics", "--ip", "127.0.0.1", "--port", port, "--world_size", "48"});
    ASSERT_TRUE(second.waitForOutput("World initialization complete.")) << second.output() << second.errors();
    const std::string firstId = controlledId(firstView);
    auto [secondView, serverSecondView] =
        agreedViews(second, server, "8", std::chrono::seconds(20), "view creature " + firstId + " pos");
    EXPECT_EQ(secondView, serverSecondView);
    const std::string secondId = controlledId(secondView);
    ASSERT_NE(secondId, firstId);
    EXPECT_NE(secondView.find("view creature " + firstId + " pos"), std::string::npos) << secondView;
    std::tie(firstView, serverView) =
        agreedViews(first, server, "8", std::chrono::seconds(20), "view creature " + secondId + " pos");
    EXPECT_EQ(firstView, serverView);
    EXPECT_NE(firstView.find("view creature " + secondId + " pos"), std::string::npos) << firstView;

    for (GameProcess* client : {&second, &first}) {
        client->send("stop\n");
        EXPECT_EQ(client->wait(std::chrono::seconds(20)), 0) << client->errors();
    }
    server.send("stop\n");
    EXPECT_EQ(server.wait(std::chrono::seconds(30)), 0) << server.errors();
}

} // namespace
