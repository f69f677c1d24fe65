// First-time players log in over links that lose datagrams: a headless flat
// server and real headless clients, each client behind its own UDP relay in
// this process that drops a seeded 10 % of the datagrams each way (so that a
// run repeats its pattern). A new player's log-in is four exchanges (the
// profile set-up, the server's set-up request, the request for a creature,
// the control answer); each of them may be lost, and each player must still
// control a creature within 120 s, the one the server made for it, and the
// server must hold one creature per player however often a request came.
//
// Eight players join at once in each case (each client is a whole game
// process of about 100 MiB that idles once it is in; a loaded machine logs
// all eight in within seconds); QUILLMARSH_LOGIN_LOSS_PLAYERS sets another
// number. QUILLMARSH_BENCH_PROGRAM names another build of the game to run
// instead, to measure it side by side. Long: it waits on real time for the
// players that do not get in.
#include "ConsoleView.h"
#include "GameProcess.h"
#include "NetworkTestPeer.h"
#include "UdpRelay.h"
#include "events/HexEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <regex>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace console_view;

constexpr uint32_t LOSS_PER_TEN_THOUSAND = 1000;
constexpr auto LOG_IN_LIMIT = 120s;

// A link that drops a seeded share of the datagrams each way and counts the
// log-in's requests that the client sent and that reached the server. With
// firstExchangeLost it also drops the client's first request for a creature
// and the server's first control answer: the losses that left players of
// the issue without a creature, each forced once.
class LossyLink {
public:
    LossyLink(const NetworkEndpoint& server, uint32_t seed, bool firstExchangeLost)
        : toServerDraw(seed), toClientDraw(seed * 7919u + 1u), firstRequestLost(firstExchangeLost),
          firstAnswerLost(firstExchangeLost),
          relay(
              server, [this](std::span<uint8_t> buffer, std::size_t& length) { return toServer(buffer, length); },
              [this](std::span<uint8_t> buffer, std::size_t& length) { return toClient(buffer, length); }) {}
    uint16_t port() const { return relay.port(); }
    uint32_t creatureRequestsSent() const { return creatureRequests; }
    uint32_t creatureRequestsPassed() const { return creatureRequestsThrough; }
    uint32_t controlAnswersPassed() const { return controlAnswers; }
    uint32_t dropped() const { return droppedCount; }

private:
    bool lose(std::mt19937& draw) { return draw() % 10000u < LOSS_PER_TEN_THOUSAND; }
    UdpRelay::Verdict toServer(std::span<uint8_t> buffer, std::size_t length) {
        const std::unique_ptr<HexEvent> event = UdpRelay::parse(buffer.first(length));
        const bool creatureRequest = event != nullptr && event->getType() == HexEvent::CREATURE_CONTROL_REQUEST_EVENT;
        creatureRequests += creatureRequest;
        if (lose(toServerDraw) || (creatureRequest && std::exchange(firstRequestLost, false))) {
            ++droppedCount;
            return UdpRelay::DROP;
        }
        creatureRequestsThrough += creatureRequest;
        return UdpRelay::FORWARD;
    }
    UdpRelay::Verdict toClient(std::span<uint8_t> buffer, std::size_t length) {
        const std::unique_ptr<HexEvent> event = UdpRelay::parse(buffer.first(length));
        const bool controlAnswer = event != nullptr && event->getType() == HexEvent::CREATURE_CONTROL_EVENT;
        if (lose(toClientDraw) || (controlAnswer && std::exchange(firstAnswerLost, false))) {
            ++droppedCount;
            return UdpRelay::DROP;
        }
        controlAnswers += controlAnswer;
        return UdpRelay::FORWARD;
    }

    std::mt19937 toServerDraw; // the relay's thread only
    std::mt19937 toClientDraw;
    bool firstRequestLost; // still to be dropped; the relay's thread only
    bool firstAnswerLost;
    std::atomic<uint32_t> creatureRequests{0};
    std::atomic<uint32_t> creatureRequestsThrough{0};
    std::atomic<uint32_t> controlAnswers{0};
    std::atomic<uint32_t> droppedCount{0};
    UdpRelay relay; // last: its thread runs the hooks above until it is destroyed
};

// A root running this build, or the one QUILLMARSH_BENCH_PROGRAM names.
std::shared_ptr<GameRoot> programRoot() {
    auto root = std::make_shared<GameRoot>();
    root->runBenchProgram();
    return root;
}

int playersPerCase() {
    const char* text = std::getenv("QUILLMARSH_LOGIN_LOSS_PLAYERS");
    const long value = text != nullptr ? std::strtol(text, nullptr, 10) : 8;
    return value >= 1 && value <= 16 ? static_cast<int>(value) : 8;
}

// The number of creatures the server's world holds ("info"); -1 when it did not answer.
int creatureCount(GameProcess& server) {
    const size_t before = server.output().size();
    server.send("info\n");
    static const std::regex line("num_creatures = ([0-9]+)\n");
    const auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(10s);
    while (std::chrono::steady_clock::now() < end) {
        const std::string out = server.output().substr(before);
        std::smatch match;
        if (std::regex_search(out, match, line)) return std::stoi(match[1].str());
        std::this_thread::sleep_for(20ms);
    }
    return -1;
}

struct Player {
    std::unique_ptr<LossyLink> link;
    std::unique_ptr<GameProcess> process;
    std::chrono::steady_clock::time_point started;
    std::string creatureId;  // empty until the client controls one
    std::string controlLine; // the client's "view controlled" line then
    double seconds = -1;     // from the client's start until it controlled its creature
};

class LogInLossTest : public ::testing::Test {
protected:
    // Starts a server and the players behind their links, and waits for each
    // to control a creature, at most LOG_IN_LIMIT from its start. Prints the figures.
    void joinAll(int count, uint32_t firstSeed, bool firstExchangeLost) {
        const uint16_t port = NetworkTestPeer::freeUdpPort();
        server = std::make_unique<GameProcess>(std::vector<std::string>{"--disable_graphics", "--flat_terrain",
                                                                        "--world_size", "32", "--world_name",
                                                                        "login_loss", "--port", std::to_string(port)},
                                               programRoot());
        ASSERT_TRUE(server->waitForOutput("World initialization complete.", 120s))
            << server->output() << server->errors();
        creaturesBefore = creatureCount(*server);
        ASSERT_GE(creaturesBefore, 0) << server->output();

        players.resize(static_cast<size_t>(count));
        uint32_t seed = firstSeed;
        for (Player& player : players) {
            player.link = std::make_unique<LossyLink>(NetworkEndpoint{NetworkTestPeer::LOOPBACK, port}, seed++,
                                                      firstExchangeLost);
            // A root of its own: a profile the server has never seen.
            player.process = std::make_unique<GameProcess>(
                std::vector<std::string>{"--disable_graphics", "--ip", "127.0.0.1", "--port",
                                         std::to_string(player.link->port())},
                programRoot());
            player.started = std::chrono::steady_clock::now();
        }
        const auto limit = GameProcess::timeLimit(LOG_IN_LIMIT);
        for (bool waiting = true; waiting;) {
            waiting = false;
            const auto now = std::chrono::steady_clock::now();
            for (Player& player : players) {
                if (!player.creatureId.empty() || now - player.started >= limit || player.process->hasEnded()) {
                    continue;
                }
                waiting = true;
                if (player.process->output().find("World initialization complete.") == std::string::npos) {
                    continue;
                }
                const std::string record = view(*player.process, "0");
                const std::string id = controlledId(record);
                if (!id.empty() && id != "0" && controlledCell(record)) {
                    player.creatureId = id;
                    player.controlLine = record.substr(0, record.find('\n'));
                    player.seconds =
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - player.started).count();
                }
            }
            if (waiting) std::this_thread::sleep_for(250ms);
        }

        int inGame = 0;
        for (size_t i = 0; i < players.size(); ++i) {
            const Player& player = players[i];
            inGame += !player.creatureId.empty();
            char got[64];
            if (player.creatureId.empty()) {
                std::snprintf(got, sizeof got, "no creature");
            } else {
                std::snprintf(got, sizeof got, "creature %s after %.1f s", player.creatureId.c_str(), player.seconds);
            }
            std::printf("player %zu: %s; %u creature requests sent, %u reached the server, %u control answers "
                        "reached the client, %u datagrams dropped\n",
                        i + 1, got, player.link->creatureRequestsSent(), player.link->creatureRequestsPassed(),
                        player.link->controlAnswersPassed(), player.link->dropped());
        }
        std::printf("%d of %zu first-time players control a creature within %lld s at %g %% loss each way\n", inGame,
                    players.size(), static_cast<long long>(LOG_IN_LIMIT.count()), LOSS_PER_TEN_THOUSAND / 100.0);
        std::fflush(stdout);
    }

    // Each player holds its own creature, which the server places where the
    // client's copy does, and the server made one creature per player.
    void expectOneCreatureEach() {
        std::set<std::string> ids;
        for (size_t i = 0; i < players.size(); ++i) {
            Player& player = players[i];
            SCOPED_TRACE("player " + std::to_string(i + 1));
            ASSERT_FALSE(player.creatureId.empty())
                << "no creature within " << LOG_IN_LIMIT.count() << " s\n"
                << player.process->output().substr(0, 3000) << player.process->errors().substr(0, 2000);
            EXPECT_LE(player.seconds, static_cast<double>(GameProcess::timeLimit(LOG_IN_LIMIT).count()) / 1000.0);
            EXPECT_TRUE(ids.insert(player.creatureId).second) << "two players hold creature " << player.creatureId;
            // The client may have named its creature before the creature's
            // record reached it over the lossy link (its cell reads 0,0,0
            // then): its copy is to agree soon after.
            const auto firstLine = [](const std::string& record) { return record.substr(0, record.find('\n')); };
            const std::string serverLine = firstLine(view(*server, "0 " + player.creatureId));
            std::string clientLine = player.controlLine;
            const auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(10s);
            while (clientLine != serverLine && std::chrono::steady_clock::now() < end) {
                std::this_thread::sleep_for(250ms);
                clientLine = firstLine(view(*player.process, "0"));
            }
            EXPECT_EQ(clientLine, serverLine);
        }
        EXPECT_EQ(creatureCount(*server), creaturesBefore + static_cast<int>(players.size()))
            << "one creature per player, however often it asked";
    }

    void stopAll() {
        for (Player& player : players) {
            player.process->send("stop\n");
            EXPECT_EQ(player.process->wait(30s), 0) << player.process->errors();
        }
        server->send("stop\n");
        EXPECT_EQ(server->wait(60s), 0) << server->errors();
    }

    std::unique_ptr<GameProcess> server;
    std::vector<Player> players; // after the server: ended first
    int creaturesBefore = 0;
};

TEST_F(LogInLossTest, FirstTimePlayersEachControlOneCreatureAtTenPercentLossEachWay) {
    joinAll(playersPerCase(), 1, false);
    if (HasFatalFailure()) return;
    expectOneCreatureEach();
    stopAll();
}

// Whatever the draws spare, each player's first request for a creature and
// the server's first answer to it are lost too: the request must go again,
// and its repeat, which reaches a server that made the creature already,
// must be answered with that creature.
TEST_F(LogInLossTest, AFirstTimePlayerWhoseCreatureRequestAndItsAnswerAreLostStillGetsOneCreature) {
    joinAll(playersPerCase(), 101, true);
    if (HasFatalFailure()) return;
    expectOneCreatureEach();
    for (const Player& player : players) {
        // The first one was lost: the creature came of a repeat.
        EXPECT_GE(player.link->creatureRequestsSent(), 2u);
    }
    stopAll();
}

} // namespace
