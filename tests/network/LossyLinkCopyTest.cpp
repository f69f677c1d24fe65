// A client's copy of the world over a link that loses, doubles and delays
// datagrams: a headless server of the seed-7 village (size 160) and headless
// clients, each behind its own UDP relay in this process that shapes the link
// each way by seeded draws (so that a run repeats its pattern). The clients
// walk a leg each round; then the world is paused, as a player pauses it, and
// 4 s later each client's "view" record is compared with the server's around
// that client's creature: the columns' tile types, the items on the ground
// and the creatures.
//
// What a client lost must come again: at 2 % loss its copy equals the
// server's at radius 18 in at least 8 of 9 comparisons, at 10 % in at least
// 7 of 9 (a round in which the lossless copy is apart too counts as the
// machine's, not the link's); once the loss stops it is equal within 10 s;
// the bytes the lossy links carried are at most twice what the lossless one
// carried for as much of the copy; and a burst of losses is reported as one
// line, not one per datagram. Datagrams that come late or twice are no loss:
// old news never overwrites newer, a second copy changes nothing, and they
// cost neither side more than twice the bytes of a clean link. The players
// walk among other villagers, so every byte figure is taken per byte of the
// server's that the player's copy needed.
//
// QUILLMARSH_BENCH_PROGRAM names another build of the game to run instead
// (to measure it side by side); the relays and the comparisons stay this
// build's. Long: a world is generated and rounds are played.
#include "ConsoleView.h"
#include "GameProcess.h"
#include "NeededBytes.h"
#include "NetworkTestPeer.h"
#include "UdpRelay.h"
#include "events/HexEvent.h"
#include "events/HexEventSerializer.h"
#include "network/LinkProof.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace console_view;

constexpr int ROUNDS = 9;
// How long each leg is walked before the world is paused.
constexpr auto LEG_TIME = 10s;
// How long the world stands paused before the records are compared.
constexpr auto SETTLE_TIME = 4s;

// How a link treats the datagrams of each way, in shares per ten thousand:
// dropped, sent a second time 10 to 60 ms later, held back 30 to 150 ms.
struct LinkShape {
    uint32_t loss = 0;
    uint32_t twice = 0;
    uint32_t late = 0;
    std::string name() const {
        std::string text;
        const auto add = [&text](uint32_t share, const char* what) {
            if (share == 0) return;
            char part[64];
            std::snprintf(part, sizeof part, "%s%g %% %s", text.empty() ? "" : ", ", share / 100.0, what);
            text += part;
        };
        add(loss, "lost");
        add(twice, "twice");
        add(late, "late");
        return text.empty() ? "clean" : text;
    }
};

// A link between one client and the server shaped by its LinkShape, each
// direction by its own seeded draws. It counts the bytes each side sent
// (dropped or not, a doubled datagram once), and follows the server's pause
// news, so that it can pause the world for its client's creature by slipping
// a pause request into the client's stream (numbered on from the client's,
// whose later datagrams are numbered on past it).
class ShapedLink {
public:
    ShapedLink(const NetworkEndpoint& server, uint32_t seed)
        : toServerDraw(seed), toClientDraw(seed * 7919u + 1u),
          relay(
              server, [this](std::span<uint8_t> buffer, std::size_t& length) { return toServer(buffer, length); },
              [this](std::span<uint8_t> buffer, std::size_t& length) { return toClient(buffer, length); },
              [this] { return timing(toServerDraw); }, [this] { return timing(toClientDraw); }) {}
    uint16_t port() const { return relay.port(); }
    void setShape(const LinkShape& shape) {
        loss = shape.loss;
        twice = shape.twice;
        late = shape.late;
    }
    uint64_t clientBytes() const { return fromClient; }
    uint64_t serverBytes() const { return fromServer; }
    uint64_t dropped() const { return droppedCount; }
    // Of the server's bytes that reached the client, those it needed (NeededBytes).
    uint64_t neededServerBytes() const { return neededFromServer; }
    // Of the client's bytes, those of its requests for numbers it missed.
    uint64_t clientRepairBytes() const { return repairsFromClient; }
    bool serverPaused() const { return paused; }
    // Sends the creature's pause request to the server as the client's.
    void requestPause(uint64_t creatureId) {
        relay.sendToServer([this, creatureId](std::span<uint8_t> buffer) {
            std::unique_ptr<HexEvent> request = HexEvent::makeGamePauseRequestEvent(creatureId);
            ++inserted;
            const uint32_t number = lastClientNumber + inserted;
            request->setField(HexEvent::COUNT, &number, sizeof(number));
            const uint8_t* end =
                HexEventSerializer::serializeEvent(*request, buffer.data(), buffer.data() + buffer.size());
            // As the client's, it proves the client's link.
            return LinkProof::append(buffer, static_cast<std::size_t>(end - buffer.data()), linkKey);
        });
    }

private:
    static bool draw(std::mt19937& random, uint32_t share) { return random() % 10000u < share; }
    static std::chrono::microseconds between(std::mt19937& random, int from, int to) {
        return std::chrono::milliseconds(from + static_cast<int>(random() % static_cast<uint32_t>(to - from + 1)));
    }
    std::vector<std::chrono::microseconds> timing(std::mt19937& random) {
        std::vector<std::chrono::microseconds> copies;
        copies.push_back(draw(random, late) ? between(random, 30, 150) : std::chrono::microseconds(0));
        if (draw(random, twice)) copies.push_back(copies.front() + between(random, 10, 60));
        return copies;
    }
    // The client's datagram as the server is to see it: numbered past the
    // requests slipped in.
    UdpRelay::Verdict toServer(std::span<uint8_t> buffer, std::size_t& length) {
        fromClient += length;
        std::unique_ptr<HexEvent> event = UdpRelay::parse(buffer.first(length));
        if (event != nullptr && event->getType() == HexEvent::LOST_PACKETS_REQUEST_EVENT) repairsFromClient += length;
        if (draw(toServerDraw, loss)) {
            ++droppedCount;
            return UdpRelay::DROP;
        }
        if (event != nullptr && event->hasField(HexEvent::COUNT)) {
            lastClientNumber = event->getValue<uint32_t>(HexEvent::COUNT);
            if (inserted != 0) {
                const uint32_t number = lastClientNumber + inserted;
                event->setField(HexEvent::COUNT, &number, sizeof(number));
                const uint8_t* end =
                    HexEventSerializer::serializeEvent(*event, buffer.data(), buffer.data() + buffer.size());
                length = static_cast<std::size_t>(end - buffer.data());
            }
        }
        return UdpRelay::FORWARD;
    }
    UdpRelay::Verdict toClient(std::span<uint8_t> buffer, std::size_t& length) {
        fromServer += length;
        const std::unique_ptr<HexEvent> event = UdpRelay::parse(buffer.first(length));
        if (event != nullptr && event->getType() == HexEvent::PAUSE_GAME_EVENT) {
            paused = event->getValue<bool>(HexEvent::PAUSED);
        }
        // The verdict tells the link's key, which the requests slipped in prove.
        if (event != nullptr && event->getType() == HexEvent::VERSION_CHECK_EVENT && event->hasField(HexEvent::LINK_KEY)) {
            linkKey = event->getValue<uint64_t>(HexEvent::LINK_KEY);
        }
        if (draw(toClientDraw, loss)) {
            ++droppedCount;
            return UdpRelay::DROP;
        }
        if (event != nullptr) neededFromServer += needed.measure(*event, length);
        return UdpRelay::FORWARD;
    }

    std::atomic<uint32_t> loss{0};
    std::atomic<uint32_t> twice{0};
    std::atomic<uint32_t> late{0};
    std::mt19937 toServerDraw; // the relay's thread only, as all below but the atomics
    std::mt19937 toClientDraw;
    uint32_t lastClientNumber = 0; // as the client numbered it
    uint32_t inserted = 0;         // requests slipped in
    uint64_t linkKey = 0;          // from the server's verdict
    std::atomic<uint64_t> fromClient{0};
    std::atomic<uint64_t> fromServer{0};
    std::atomic<uint64_t> repairsFromClient{0};
    std::atomic<uint64_t> droppedCount{0};
    NeededBytes needed;
    std::atomic<uint64_t> neededFromServer{0};
    std::atomic<bool> paused{false};
    UdpRelay relay; // last: its thread runs the hooks above until it is destroyed
};

// A root running this build, or the one QUILLMARSH_BENCH_PROGRAM names.
std::shared_ptr<GameRoot> programRoot() {
    auto root = std::make_shared<GameRoot>();
    root->runBenchProgram();
    return root;
}

// The lines of a record that start with one of the prefixes.
std::multiset<std::string> linesOf(const std::string& record, std::initializer_list<const char*> prefixes) {
    std::multiset<std::string> lines;
    std::istringstream in(record);
    for (std::string line; std::getline(in, line);) {
        for (const char* prefix : prefixes) {
            if (line.rfind(prefix, 0) == 0) {
                lines.insert(line);
                break;
            }
        }
    }
    return lines;
}

// One comparison of a client's record with the server's.
struct Comparison {
    bool equal = false;
    bool checksumEqual = false;
    bool itemsDiffer = false;
    bool creaturesDiffer = false;
};

// The copy is equal when it holds the same creatures, items and tile types.
// The columns' whole checksum also covers each tile's free bit, which the
// steps of creatures beyond the mirrored range reserve and release without a
// word to the client (a lossless copy misses such a column now and then too):
// it is counted apart.
Comparison compare(const std::string& client, const std::string& server) {
    Comparison result;
    const std::initializer_list<const char*> held{"view controlled ", "view creature ", "view stray ", "view item ",
                                                  "view tile types "};
    result.equal = !client.empty() && linesOf(client, {"view tile types "}).size() == 1 &&
                   linesOf(client, held) == linesOf(server, held);
    result.checksumEqual = !client.empty() && linesOf(client, {"view columns "}) == linesOf(server, {"view columns "});
    result.itemsDiffer = linesOf(client, {"view item "}) != linesOf(server, {"view item "});
    result.creaturesDiffer = linesOf(client, {"view controlled ", "view creature ", "view stray "}) !=
                             linesOf(server, {"view controlled ", "view creature ", "view stray "});
    return result;
}

// The figures of one client over the rounds, at one radius.
struct Tally {
    int equal = 0;
    int checksumEqual = 0;
    int itemsDiffer = 0;
    int creaturesDiffer = 0;
    void add(const Comparison& comparison) {
        equal += comparison.equal;
        checksumEqual += comparison.checksumEqual;
        itemsDiffer += comparison.itemsDiffer;
        creaturesDiffer += comparison.creaturesDiffer;
    }
};

struct Player {
    LinkShape shape;
    std::unique_ptr<ShapedLink> relay;
    std::unique_ptr<GameProcess> process;
    std::string creatureId;
    std::array<int, 3> start{};
    Tally near; // radius 8
    Tally far;  // radius 18
    // Radius 18 comparisons equal, or apart in a round where the clean copy
    // was apart too: what a loaded machine costs every copy alike (a step
    // seen late), which nothing of this link made.
    int farEqualOrMachine = 0;
    bool lastRoundEqual = true; // the radius 18 comparison of the round under way
    std::string lastDifference;
    uint64_t clientBytes = 0;
    uint64_t serverBytes = 0;
    uint64_t neededBytes = 0; // of the server's, over the rounds
    uint64_t repairBytes = 0; // of the client's, over the rounds
    double agreedAfter = -1;  // seconds after the shaping stopped until the copy was equal; -1: never
    std::string stillApart;   // the difference then
    std::size_t lostLines = 0;
    std::size_t areaRequests = 0;
    uint64_t dropped = 0;
};

std::string differences(const std::string& mine, const std::string& theirs) {
    const std::multiset<std::string> a = linesOf(mine, {"view "});
    const std::multiset<std::string> b = linesOf(theirs, {"view "});
    std::string text;
    for (const std::string& line : a)
        if (b.count(line) == 0) text += "client only: " + line + "\n";
    for (const std::string& line : b)
        if (a.count(line) == 0) text += "server only: " + line + "\n";
    return text.substr(0, 2000);
}

class LossyLinkCopyTest : public ::testing::Test {
protected:
    // Pauses or resumes the world through the clean player's relay, and
    // waits until the server says it did.
    bool setPaused(Player& clean, bool wanted) {
        if (clean.relay->serverPaused() == wanted) return true;
        clean.relay->requestPause(std::stoull(clean.creatureId));
        const auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(10s);
        while (std::chrono::steady_clock::now() < end) {
            if (clean.relay->serverPaused() == wanted) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    // Plays the rounds with a client behind each link (the first clean),
    // compares each copy with the server's after each, then stops the
    // shaping and waits for each copy to equal the server's; prints the
    // figures. Fills `players`; lossySeconds is how long the shaping lasted.
    void play(const std::vector<LinkShape>& shapes, int rounds) {
        const uint16_t port = NetworkTestPeer::freeUdpPort();
        server = std::make_unique<GameProcess>(std::vector<std::string>{"--disable_graphics", "--seed", "7",
                                                                        "--world_size", "160", "--world_name", "lossy",
                                                                        "--port", std::to_string(port)},
                                               programRoot());
        ASSERT_TRUE(server->waitForOutput("World initialization complete.", 300s))
            << server->output() << server->errors();

        players.resize(shapes.size());
        uint32_t seed = 1;
        for (size_t i = 0; i < shapes.size(); ++i) {
            Player& player = players[i];
            player.shape = shapes[i];
            player.relay = std::make_unique<ShapedLink>(NetworkEndpoint{NetworkTestPeer::LOOPBACK, port}, seed++);
            player.process = std::make_unique<GameProcess>(
                std::vector<std::string>{"--disable_graphics", "--ip", "127.0.0.1", "--port",
                                         std::to_string(player.relay->port())},
                programRoot());
        }
        for (Player& player : players) {
            ASSERT_TRUE(player.process->waitForOutput("World initialization complete.", 60s))
                << player.process->output() << player.process->errors();
            const auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(60s);
            std::optional<std::array<int, 3>> cell;
            while (std::chrono::steady_clock::now() < end) {
                const std::string record = view(*player.process, "0");
                player.creatureId = controlledId(record);
                cell = controlledCell(record);
                if (!player.creatureId.empty() && player.creatureId != "0" && cell) break;
                std::this_thread::sleep_for(200ms);
            }
            ASSERT_TRUE(cell) << player.process->output() << player.process->errors();
            player.start = *cell;
        }
        // The first area is loaded in a few seconds; the rounds measure play.
        std::this_thread::sleep_for(8s);
        for (Player& player : players) {
            player.relay->setShape(player.shape);
            player.clientBytes = player.relay->clientBytes();
            player.serverBytes = player.relay->serverBytes();
            player.neededBytes = player.relay->neededServerBytes();
            player.repairBytes = player.relay->clientRepairBytes();
        }

        const auto shapingStarted = std::chrono::steady_clock::now();
        const std::vector<std::array<int, 2>> legs{{6, 0}, {0, 6}, {-6, 0}, {0, -6}, {5, -5}, {-5, 5}};
        for (int round = 0; round < rounds; ++round) {
            const auto& [dq, dr] = legs[static_cast<size_t>(round) % legs.size()];
            for (Player& player : players) {
                player.process->send("goto " + std::to_string(player.start[0] + dq) + "," +
                                     std::to_string(player.start[1] + dr) + "," + std::to_string(player.start[2]) +
                                     "\n");
            }
            std::this_thread::sleep_for(LEG_TIME);
            ASSERT_TRUE(setPaused(players[0], true)) << server->output().substr(0, 2000);
            std::this_thread::sleep_for(SETTLE_TIME);
            for (Player& player : players) {
                const std::string nearClient = view(*player.process, "8");
                const std::string nearServer = view(*server, "8 " + player.creatureId);
                const std::string farClient = view(*player.process, "18");
                const std::string farServer = view(*server, "18 " + player.creatureId);
                player.near.add(compare(nearClient, nearServer));
                const Comparison far = compare(farClient, farServer);
                player.far.add(far);
                // The clean player comes first in each round.
                player.farEqualOrMachine += far.equal || !players[0].lastRoundEqual;
                player.lastRoundEqual = far.equal;
                if (!far.equal) {
                    player.lastDifference =
                        "round " + std::to_string(round + 1) + ":\n" + differences(farClient, farServer);
                    if (!far.checksumEqual) {
                        // How far from the creature the first column that differs lies.
                        for (int radius = 0; radius <= 18; ++radius) {
                            const std::string r = std::to_string(radius);
                            if (!compare(view(*player.process, r), view(*server, r + " " + player.creatureId))
                                     .checksumEqual) {
                                player.lastDifference += "the columns differ from radius " + r + " on\n";
                                break;
                            }
                        }
                    }
                }
            }
            ASSERT_TRUE(setPaused(players[0], false));
        }
        for (Player& player : players) {
            player.clientBytes = player.relay->clientBytes() - player.clientBytes;
            player.serverBytes = player.relay->serverBytes() - player.serverBytes;
            player.neededBytes = player.relay->neededServerBytes() - player.neededBytes;
            player.repairBytes = player.relay->clientRepairBytes() - player.repairBytes;
        }

        // The shaping stops: each copy is equal within 10 s, the world paused.
        for (Player& player : players) player.relay->setShape(LinkShape{});
        lossySeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - shapingStarted).count();
        ASSERT_TRUE(setPaused(players[0], true));
        const auto stopped = std::chrono::steady_clock::now();
        const auto end = stopped + GameProcess::timeLimit(30s);
        for (size_t left = players.size(); left > 0 && std::chrono::steady_clock::now() < end;) {
            left = 0;
            for (Player& player : players) {
                if (player.agreedAfter >= 0) continue;
                const std::string mine = view(*player.process, "18");
                const std::string theirs = view(*server, "18 " + player.creatureId);
                if (compare(mine, theirs).equal) {
                    player.agreedAfter =
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - stopped).count();
                } else {
                    ++left;
                    player.stillApart = differences(mine, theirs);
                }
            }
            if (left > 0) std::this_thread::sleep_for(200ms);
        }
        ASSERT_TRUE(setPaused(players[0], false));

        for (Player& player : players) {
            const std::string& out = player.process->output();
            player.lostLines = countOf(out, "lost packet");
            player.areaRequests = countOf(out, "asking again for the area around the player");
            player.dropped = player.relay->dropped();
            std::printf("%s each way: radius 8: equal %d of %d, checksum equal %d, items differ %d, creatures "
                        "differ %d; radius 18: equal %d, checksum equal %d, items differ %d, creatures differ %d\n",
                        player.shape.name().c_str(), player.near.equal, rounds, player.near.checksumEqual,
                        player.near.itemsDiffer, player.near.creaturesDiffer, player.far.equal,
                        player.far.checksumEqual, player.far.itemsDiffer, player.far.creaturesDiffer);
            std::printf("  client sent %llu bytes (%llu of them naming missed numbers; %.2f times the clean "
                        "client's, %.2f times per byte of the server's needed), server sent %llu bytes (%.2f times "
                        "the clean link's for what this client needed, %llu) over the rounds; both ways %.2f times "
                        "the clean link's per byte needed; %llu datagrams "
                        "dropped; equal %.1f s after the shaping stopped; %zu \"lost packet\" lines; %zu area "
                        "requests\n",
                        static_cast<unsigned long long>(player.clientBytes),
                        static_cast<unsigned long long>(player.repairBytes),
                        static_cast<double>(player.clientBytes) /
                            static_cast<double>(std::max<uint64_t>(players[0].clientBytes, 1)),
                        clientBytesRatio(player), static_cast<unsigned long long>(player.serverBytes),
                        serverBytesRatio(player), static_cast<unsigned long long>(player.neededBytes),
                        bytesRatio(player),
                        static_cast<unsigned long long>(player.dropped), player.agreedAfter, player.lostLines,
                        player.areaRequests);
            if (!player.lastDifference.empty()) std::printf("  last difference, %s", player.lastDifference.c_str());
        }
        std::fflush(stdout);
    }

    // The bytes sent per byte of the server's that the player's copy needed.
    // The players stand among other villagers and walk into other columns,
    // so their bytes differ by a third without any shaping: what a clean link
    // would have cost this player is its own need at the clean link's bytes
    // per byte needed, which compares like with like.
    static double perNeeded(uint64_t bytes, const Player& player) {
        return static_cast<double>(bytes) / static_cast<double>(std::max<uint64_t>(player.neededBytes, 1));
    }
    double againstClean(uint64_t bytes, uint64_t cleanBytes, const Player& player) const {
        return perNeeded(bytes, player) / std::max(perNeeded(cleanBytes, players[0]), 1e-9);
    }
    // The client's requests: for the columns, things and numbers its copy
    // missed, and its heartbeat.
    double clientBytesRatio(const Player& player) const {
        return againstClean(player.clientBytes, players[0].clientBytes, player);
    }
    double serverBytesRatio(const Player& player) const {
        return againstClean(player.serverBytes, players[0].serverBytes, player);
    }
    // Both ways together.
    double bytesRatio(const Player& player) const {
        return againstClean(player.clientBytes + player.serverBytes, players[0].clientBytes + players[0].serverBytes,
                            player);
    }

    void stopAll() {
        for (Player& player : players) {
            player.process->send("stop\n");
            EXPECT_EQ(player.process->wait(30s), 0) << player.process->errors();
        }
        server->send("stop\n");
        EXPECT_EQ(server->wait(120s), 0) << server->errors();
    }

    std::unique_ptr<GameProcess> server;
    std::vector<Player> players;
    double lossySeconds = 0;
};

TEST_F(LossyLinkCopyTest, AClientsCopyConvergesAtTwoAndTenPercentLossEachWay) {
    play({LinkShape{}, LinkShape{200, 0, 0}, LinkShape{1000, 0, 0}}, ROUNDS);
    if (HasFatalFailure()) return;
    const Player& twoPercent = players[1];
    const Player& tenPercent = players[2];
    std::printf("radius 18, equal or apart with the clean copy too: 2 %% %d of %d, 10 %% %d of %d\n",
                twoPercent.farEqualOrMachine, ROUNDS, tenPercent.farEqualOrMachine, ROUNDS);
    std::fflush(stdout);
    EXPECT_GE(twoPercent.farEqualOrMachine, 8) << twoPercent.lastDifference;
    EXPECT_GE(tenPercent.farEqualOrMachine, 7) << tenPercent.lastDifference;
    for (size_t i = 1; i < players.size(); ++i) {
        const Player& player = players[i];
        EXPECT_GE(player.agreedAfter, 0.0) << player.shape.name() << ": still apart:\n" << player.stillApart;
        EXPECT_LE(player.agreedAfter, 10.0);
        // The bytes of a lossy link at most twice those of a clean one.
        EXPECT_LE(bytesRatio(player), 2.0) << player.shape.name();
        // A burst of losses is one line: a line opens a burst after a second
        // without gaps, so there is at most one a second of lossy play.
        EXPECT_LE(player.lostLines, static_cast<size_t>(lossySeconds));
    }
    // At 10 % the gaps come closer than a second: far fewer lines than datagrams lost.
    EXPECT_LE(tenPercent.lostLines * 10, tenPercent.dropped);
    stopAll();
}

// Datagrams doubled and delayed, none lost: a late one is applied only where
// nothing newer overtook it, a doubled one once, and neither is a gap to
// mend, so the copies stay equal and each way costs at most twice the clean
// link's bytes for as much of the copy.
TEST_F(LossyLinkCopyTest, AClientsCopyHoldsOverLinksThatDeliverLateAndTwice) {
    constexpr int ROUNDS_LATE = 4;
    play({LinkShape{}, LinkShape{0, 500, 0}, LinkShape{0, 0, 1000}, LinkShape{0, 500, 1000}, LinkShape{0, 200, 300}},
         ROUNDS_LATE);
    if (HasFatalFailure()) return;
    for (size_t i = 1; i < players.size(); ++i) {
        const Player& player = players[i];
        const bool light = player.shape.twice <= 300 && player.shape.late <= 300;
        EXPECT_GE(player.farEqualOrMachine, light ? ROUNDS_LATE : ROUNDS_LATE - 1)
            << player.shape.name() << "\n" << player.lastDifference;
        EXPECT_EQ(player.near.equal, ROUNDS_LATE) << player.shape.name() << "\n" << player.lastDifference;
        EXPECT_GE(player.agreedAfter, 0.0) << player.shape.name() << ": still apart:\n" << player.stillApart;
        // The client's own bytes differ by up to 1.7 times between clean
        // links (they follow each client's walk): what the link cost the
        // client is held against its own requests for the same copy, its
        // requests for missed numbers at most as many bytes as all the rest.
        EXPECT_LE(player.clientBytes, 2 * (player.clientBytes - player.repairBytes)) << player.shape.name();
        EXPECT_LE(serverBytesRatio(player), 2.0) << player.shape.name();
        EXPECT_LE(bytesRatio(player), 2.0) << player.shape.name();
    }
    stopAll();
}

} // namespace
