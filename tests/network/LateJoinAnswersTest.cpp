// Clients that join through links which hold a tenth of the datagrams back
// 30 to 150 ms and send a twentieth twice, each way, from the first datagram
// on: the answers of the join come in any order and some of them twice (the
// terrain size after the first columns, or a second time once the copy is
// full). A copy never loses what it received to that: each client's record
// of the columns, items and creatures around its creature equals the
// server's at radius 8 and 18 once loaded, and at every comparison after
// that; and no client crashes.
//
// Each round joins three clients to a flat world of size 64, each behind its
// own relay with its own seed. In the first round the clients start at the
// default size and learn the server's (their grid is rebuilt, late or not);
// in the others they start at the server's size, so that a size answer, late
// or doubled, must change nothing. QUILLMARSH_LATE_JOIN_ROUNDS sets the
// number of rounds (2 when unset) to count crashes over many joins.
#include "ConsoleView.h"
#include "GameProcess.h"
#include "NetworkTestPeer.h"
#include "UdpRelay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using console_view::controlledId;
using console_view::countOf;
using console_view::view;
using namespace std::chrono_literals;

constexpr uint32_t LATE_SHARE = 1000;   // per ten thousand
constexpr uint32_t TWICE_SHARE = 500;   // per ten thousand
constexpr int LATER_COMPARISONS = 4;    // after the copy first equals the server's
constexpr int CLIENTS_PER_ROUND = 3;

// The timing of one direction of a link: late, twice, or both, by seeded
// draws so that a seed repeats its pattern.
class LateAndTwice {
public:
    explicit LateAndTwice(uint32_t seed) : random(seed) {}
    std::vector<std::chrono::microseconds> operator()() {
        std::vector<std::chrono::microseconds> copies{std::chrono::microseconds(0)};
        if (random() % 10000u < LATE_SHARE) copies.front() = std::chrono::milliseconds(30 + random() % 121u);
        if (random() % 10000u < TWICE_SHARE) copies.push_back(copies.front() + std::chrono::milliseconds(10 + random() % 51u));
        return copies;
    }

private:
    std::mt19937 random;
};

struct Client {
    std::unique_ptr<UdpRelay> relay;
    std::unique_ptr<GameProcess> process;
    std::string creatureId;
};

// Both records at the radius, polled until they agree or the time runs out;
// whether they agreed, and the pair last read.
bool agreed(Client& client, GameProcess& server, const std::string& radius, std::chrono::seconds limit,
            std::string& mine, std::string& theirs) {
    const auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(limit);
    do {
        mine = view(*client.process, radius);
        client.creatureId = controlledId(mine);
        if (!client.creatureId.empty() && client.creatureId != "0") {
            theirs = view(server, radius + " " + client.creatureId);
            if (!mine.empty() && mine == theirs) return true;
        }
        std::this_thread::sleep_for(300ms);
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

int roundsWanted() {
    const char* text = std::getenv("QUILLMARSH_LATE_JOIN_ROUNDS");
    const long rounds = text != nullptr ? std::strtol(text, nullptr, 10) : 2;
    return rounds >= 1 ? static_cast<int>(rounds) : 2;
}

TEST(LateJoinAnswersTest, CopiesJoinedThroughLateAndDoubledDatagramsEqualTheServerAndNoClientCrashes) {
    const uint16_t port = NetworkTestPeer::freeUdpPort();
    GameProcess server({"--disable_graphics", "--flat_terrain", "--world_size", "64", "--world_name", "late_join",
                        "--port", std::to_string(port)});
    ASSERT_TRUE(server.waitForOutput("World initialization complete.")) << server.output() << server.errors();

    const int rounds = roundsWanted();
    int joins = 0;
    int crashed = 0;
    int apart = 0;
    size_t rebuiltAfterControl = 0;
    uint32_t seed = 11;
    for (int round = 0; round < rounds; ++round) {
        std::vector<Client> clients(CLIENTS_PER_ROUND);
        for (int i = 0; i < CLIENTS_PER_ROUND; ++i) {
            Client& client = clients[static_cast<size_t>(i)];
            const uint32_t linkSeed = seed++;
            client.relay = std::make_unique<UdpRelay>(NetworkEndpoint{NetworkTestPeer::LOOPBACK, port}, UdpRelay::Hook{},
                                                      UdpRelay::Hook{}, LateAndTwice(linkSeed),
                                                      LateAndTwice(linkSeed * 7919u + 1u));
            std::vector<std::string> arguments{"--disable_graphics", "--ip", "127.0.0.1", "--port",
                                               std::to_string(client.relay->port()), "--name",
                                               "Late" + std::to_string(round) + "x" + std::to_string(i)};
            if (round > 0) {
                arguments.insert(arguments.end(), {"--world_size", "64"});
            }
            client.process = std::make_unique<GameProcess>(arguments);
        }
        for (Client& client : clients) {
            ++joins;
            ASSERT_TRUE(client.process->waitForOutput("World initialization complete.", 60s))
                << client.process->output() << client.process->errors();
        }
        for (size_t i = 0; i < clients.size(); ++i) {
            Client& client = clients[i];
            std::string mine;
            std::string theirs;
            bool equal = agreed(client, server, "18", 40s, mine, theirs);
            EXPECT_TRUE(equal) << "round " << round << " client " << i << ":\n" << mine << "server:\n" << theirs;
            for (int later = 0; equal && later < LATER_COMPARISONS; ++later) {
                for (const char* radius : {"8", "18"}) {
                    // The other clients may still be loading and their
                    // creatures standing up: a short wait, not a long one.
                    equal = agreed(client, server, radius, 5s, mine, theirs);
                    EXPECT_TRUE(equal) << "round " << round << " client " << i << " comparison " << later
                                       << " radius " << radius << ":\n"
                                       << mine << "server:\n"
                                       << theirs;
                    if (!equal) break;
                }
                std::this_thread::sleep_for(500ms);
            }
            apart += equal ? 0 : 1;
        }
        for (Client& client : clients) {
            client.process->send("stop\n");
            const int status = client.process->wait(30s);
            crashed += status != 0 ? 1 : 0;
            EXPECT_EQ(status, 0) << client.process->errors();
            rebuiltAfterControl += countOf(client.process->output(), "The terrain was built anew");
        }
    }
    std::printf("%d joins through links %.0f %% late and %.0f %% twice each way: %d copies apart, %d clients "
                "crashed, %zu grids rebuilt after the area was asked for\n",
                joins, LATE_SHARE / 100.0, TWICE_SHARE / 100.0, apart, crashed, rebuiltAfterControl);
    std::fflush(stdout);
    server.send("stop\n");
    EXPECT_EQ(server.wait(120s), 0) << server.errors();
}

} // namespace
