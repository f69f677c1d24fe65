// A client joins the start village of the world of seed 7 over the loopback
// address, where hundreds of events reach it at once (every villager near
// its creature, their items, the columns around it), and walks about. No
// packet may be lost on loopback, and the client's copy around its creature
// must hold what the server holds: the same creatures on the same cells, no
// creature listed on a cell where it does not stand (a copy drawn twice), and
// the same items on the ground. Both are read through the "view" record that
// server and client print on their consoles.
#include "ConsoleView.h"
#include "GameProcess.h"
#include "NetworkTestPeer.h"
#include "UdpRelay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <regex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace console_view;

// The area compared around the player's creature.
constexpr const char* RADIUS = "8";
// The longest the relay keeps the server's packets from the client: well under
// the silence after which a client gives its server up (10 s), at any time scale.
constexpr std::chrono::seconds BLACKOUT_LIMIT{6};

// The client's record and the server's record around the client's creature,
// polled until they agree or the time runs out; the last pair.
std::pair<std::string, std::string> agreedViews(GameProcess& client, GameProcess& server, std::chrono::seconds limit) {
    std::pair<std::string, std::string> views;
    const auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(limit);
    while (std::chrono::steady_clock::now() < end) {
        views.first = view(client, RADIUS);
        const std::string id = controlledId(views.first);
        if (!id.empty() && id != "0") {
            views.second = view(server, std::string(RADIUS) + " " + id);
            if (views.first == views.second) break;
        }
        std::this_thread::sleep_for(100ms);
    }
    return views;
}

// The lines of the record that differ from the other's, for the failure message.
std::string differences(const std::string& mine, const std::string& theirs) {
    auto lines = [](const std::string& text) {
        std::vector<std::string> result;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) result.push_back(line);
        return result;
    };
    const std::vector<std::string> a = lines(mine);
    const std::vector<std::string> b = lines(theirs);
    std::string text;
    for (const std::string& line : a)
        if (std::find(b.begin(), b.end(), line) == b.end()) text += "client only: " + line + "\n";
    for (const std::string& line : b)
        if (std::find(a.begin(), a.end(), line) == a.end()) text += "server only: " + line + "\n";
    return text;
}

TEST(NetworkVillageJoinTest, AClientInTheVillageLosesNoPacketAndHoldsTheServersCreaturesAndItemsAfterWalking) {
    const std::string port = std::to_string(NetworkTestPeer::freeUdpPort());
    GameProcess server({"--disable_graphics", "--seed", "7", "--world_name", "village", "--port", port});
    ASSERT_TRUE(server.waitForOutput("World initialization complete.", 240s)) << server.output() << server.errors();

    GameProcess client({"--disable_graphics", "--ip", "127.0.0.1", "--port", port});
    ASSERT_TRUE(client.waitForOutput("World initialization complete.")) << client.output() << client.errors();
    auto [clientView, serverView] = agreedViews(client, server, 60s);
    ASSERT_FALSE(controlledId(clientView).empty()) << client.output() << client.errors();
    EXPECT_EQ(clientView, serverView) << differences(clientView, serverView);
    // A village: the creature has neighbours to be compared.
    EXPECT_GE(countOf(serverView, "view creature "), 2u) << serverView;

    // It walks to a few cells around its start, going on from wherever it got to.
    const std::array<int, 3> start = *controlledCell(clientView);
    const std::vector<std::array<int, 2>> offsets{{4, 0}, {0, 4}, {-4, 0}, {0, -4}, {3, -3}, {-3, 3}};
    std::array<int, 3> at = start;
    int moves = 0;
    for (const auto& [dq, dr] : offsets) {
        const std::array<int, 3> last = walkTo(client, at, {at[0] + dq, at[1] + dr, at[2]});
        if (last != at) ++moves;
        at = last;
    }
    ASSERT_GE(moves, 2) << "the creature hardly walked from (" << start[0] << "," << start[1] << "," << start[2]
                        << ")";

    std::tie(clientView, serverView) = agreedViews(client, server, 60s);
    EXPECT_EQ(clientView, serverView) << differences(clientView, serverView);
    // Nothing lost on the way: the client saw every packet the server numbered.
    EXPECT_EQ(countOf(client.output(), "lost packet"), 0u) << client.output().substr(0, 4000);
    EXPECT_EQ(countOf(server.output(), "lost packet"), 0u);

    client.send("stop\n");
    EXPECT_EQ(client.wait(30s), 0) << client.errors();
    server.send("stop\n");
    EXPECT_EQ(server.wait(120s), 0) << server.errors();
}

// Packets lost on the way to the client (here by a relay that drops all for
// a few seconds while the creature walks off) are never sent again: the
// client sees the gap, reports it in one line, and names the lost numbers to
// the server, which sends the present state of what they carried; its copy
// then holds the server's creatures and items again.
TEST(NetworkVillageJoinTest, AClientThatLostPacketsAsksAgainAndHoldsTheServersCopy) {
    const uint16_t port = NetworkTestPeer::freeUdpPort();
    GameProcess server({"--disable_graphics", "--seed", "7", "--world_name", "village", "--port", std::to_string(port)});
    ASSERT_TRUE(server.waitForOutput("World initialization complete.", 240s)) << server.output() << server.errors();
    // A relay that drops all the server sends while a blackout lasts: a loss
    // that the client must notice and recover from.
    std::atomic<bool> blackout{false};
    std::atomic<uint64_t> dropped{0};
    UdpRelay relay({NetworkTestPeer::LOOPBACK, port}, {}, [&](std::span<uint8_t>, std::size_t&) {
        if (!blackout) return UdpRelay::FORWARD;
        ++dropped;
        return UdpRelay::DROP;
    });

    GameProcess client({"--disable_graphics", "--ip", "127.0.0.1", "--port", std::to_string(relay.port())});
    ASSERT_TRUE(client.waitForOutput("World initialization complete.")) << client.output() << client.errors();
    auto [clientView, serverView] = agreedViews(client, server, 60s);
    ASSERT_FALSE(controlledId(clientView).empty()) << client.output() << client.errors();
    const std::array<int, 3> start = *controlledCell(clientView);

    // The creature walks away while nothing reaches the client, until the
    // server has it a few cells off its start. The blackout must end well
    // before the client's silence time-out (10 s), after which it would leave
    // the server: so its limit is not scaled like the other waits of a slow
    // build.
    const std::string id = controlledId(clientView);
    blackout = true;
    client.send("goto " + std::to_string(start[0] + 6) + "," + std::to_string(start[1]) + "," +
                std::to_string(start[2]) + "\n");
    const auto blackoutEnd = std::chrono::steady_clock::now() + BLACKOUT_LIMIT;
    while (std::chrono::steady_clock::now() < blackoutEnd) {
        const std::optional<std::array<int, 3>> at = controlledCell(view(server, "0 " + id));
        if (at && std::abs((*at)[0] - start[0]) >= 3 && dropped > 0) break;
        std::this_thread::sleep_for(100ms);
    }
    blackout = false;
    EXPECT_GT(dropped.load(), 0u);
    ASSERT_TRUE(client.waitForOutput("lost packet", 30s)) << client.output();

    std::tie(clientView, serverView) = agreedViews(client, server, 60s);
    EXPECT_EQ(clientView, serverView) << differences(clientView, serverView);
    // One blackout, one burst of losses: one line.
    EXPECT_EQ(countOf(client.output(), "lost packet"), 1u) << client.output();

    client.send("stop\n");
    EXPECT_EQ(client.wait(30s), 0) << client.errors();
    server.send("stop\n");
    EXPECT_EQ(server.wait(120s), 0) << server.errors();
}

} // namespace
