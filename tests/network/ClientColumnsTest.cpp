// A client's copy of the columns around its creature, with its server as a
// second process on the loopback address: wherever the creature is put, the
// client comes to hold every column of its area as the server has it.
#include "ConsoleView.h"
#include "GameProcess.h"
#include "NetworkTestPeer.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace {

using console_view::controlledCell;
using console_view::controlledId;
using console_view::view;

// Polls both records of the columns within the radius of the client's
// creature until they agree, or the time runs out; returns the last pair.
std::pair<std::string, std::string> agreedViews(GameProcess& client, GameProcess& server, const std::string& radius,
                                                std::chrono::seconds limit) {
    std::pair<std::string, std::string> views;
    const auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(limit);
    while (std::chrono::steady_clock::now() < end) {
        views.first = view(client, radius);
        const std::string id = controlledId(views.first);
        if (!id.empty() && id != "0") {
            views.second = view(server, radius + " " + id);
            if (views.first == views.second) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    return views;
}

// The "view columns N checksum C" line of a record.
std::string columnsLine(const std::string& record) {
    const size_t at = record.find("view columns ");
    return at == std::string::npos ? std::string() : record.substr(at, record.find('\n', at) - at);
}

// A teleport of a dozen columns off the six directions of the grid, and the
// way back: each time the columns that came near were never asked for, and
// the client drew holes (or what it had held there long before) beside its
// creature for as long as it stood there.
TEST(ClientColumnsTest, AClientPutDownADozenColumnsAwayOffTheGridsLinesHoldsEveryColumnAroundIt) {
    const std::string port = std::to_string(NetworkTestPeer::freeUdpPort());
    GameProcess server({"--disable_graphics", "--flat_terrain", "--world_size", "80", "--world_name", "client_columns",
                        "--port", port});
    ASSERT_TRUE(server.waitForOutput("World initialization complete.")) << server.output() << server.errors();
    GameProcess client(
        {"--disable_graphics", "--ip", "127.0.0.1", "--port", port, "--world_size", "80", "--name", "Jumper"});
    ASSERT_TRUE(client.waitForOutput("World initialization complete.")) << client.output() << client.errors();
    const auto [joined, serverJoined] = agreedViews(client, server, "18", std::chrono::seconds(40));
    ASSERT_EQ(joined, serverJoined) << client.output() << client.errors();
    const std::optional<std::array<int, 3>> start = controlledCell(joined);
    ASSERT_TRUE(start) << joined;

    // Nine columns along q and four along r: thirteen columns away, between
    // two of the grid's directions; towards the middle of the world.
    const int dq = (*start)[0] < 40 ? 9 : -9;
    const int dr = (*start)[1] < 40 ? 4 : -4;
    const std::array<std::array<int, 3>, 2> legs = {
        std::array<int, 3>{(*start)[0] + dq, (*start)[1] + dr, (*start)[2]}, *start};
    for (const std::array<int, 3>& to : legs) {
        const std::string cell = std::to_string(to[0]) + "," + std::to_string(to[1]) + "," + std::to_string(to[2]);
        server.send("teleport Jumper " + cell + "\n");
        const auto [there, serverThere] = agreedViews(client, server, "18", std::chrono::seconds(40));
        EXPECT_EQ(controlledCell(there), to) << there;
        EXPECT_EQ(columnsLine(there), columnsLine(serverThere)) << "at " << cell;
        EXPECT_EQ(there, serverThere) << "at " << cell;
    }

    client.send("stop\n");
    EXPECT_EQ(client.wait(), 0) << client.errors();
    server.send("stop\n");
    EXPECT_EQ(server.wait(), 0) << server.errors();
}

} // namespace
