// Bandwidth of the server's mirroring: a client joins the start village of the
// world of seed 7 through a counting UDP relay, stands there for a minute and
// then walks about it for a minute. For each phase the benchmark reports the
// bytes per second the server sent and the bytes of them the client needed,
// which kinds of event made them up, and how often the client asked for the
// same terrain column and custom graphic. Long (world generation and two
// minutes of play).
//
// Needed bytes: a datagram the client needs whole, but for
// - a creature record (CREATURE_INFO_EVENT), of which it needs only the values
//   that differ from the record it holds, 4 bytes each with the record's other
//   fields; its facing and move state it already has from the step events;
// - an answer or update that states a thing's whole state (a column, a tile's
//   items, an item, a roll, a custom graphic ...), which it needs only when it
//   differs from the last one it got for the same thing.
//
// QUILLMARSH_BENCH_PROGRAM names another build of the game to measure (a twin
// run side by side with this build's), the measuring staying this build's.
#include "ConsoleView.h"
#include "GameProcess.h"
#include "NeededBytes.h"
#include "NetworkTestPeer.h"
#include "UdpRelay.h"
#include "events/HexEvent.h"
#include "events/HexEventCatalogue.h"
#include "kinds/CreatureKinds.h"
#include "network/MirroredCreatureRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using E = HexEvent;

// 28 bytes of IPv4 and UDP headers per datagram.
constexpr uint64_t HEADERS = 28;

// What one phase of the run counted.
struct Tally {
    uint64_t sent = 0;                                        // bytes from the server, headers included
    uint64_t needed = 0;                                      // of them, bytes the client needed
    std::map<uint32_t, std::pair<uint64_t, uint64_t>> byKind; // kind to sent and needed bytes
    uint64_t records = 0;
    uint64_t idleRecords = 0;
    uint64_t columnRequests = 0;
    std::set<std::pair<int32_t, int32_t>> columns;
    uint64_t graphicsRequests = 0;
    std::set<uint64_t> graphics;
};

// A link between one client and the server that counts both ways.
class CountingRelay {
public:
    explicit CountingRelay(const NetworkEndpoint& server)
        : relay(
              server,
              [this](std::span<uint8_t> buffer, std::size_t& length) {
                  fromClient(buffer.first(length));
                  return UdpRelay::FORWARD;
              },
              [this](std::span<uint8_t> buffer, std::size_t& length) {
                  fromServer(buffer.first(length));
                  return UdpRelay::FORWARD;
              }) {}
    uint16_t port() const { return relay.port(); }
    // The tally since the last call; a new one starts.
    Tally take() {
        std::lock_guard<std::mutex> lock(mutex);
        Tally taken = std::move(tally);
        tally = Tally{};
        taken.idleRecords = needed.idleRecords() - idleBefore;
        idleBefore = needed.idleRecords();
        return taken;
    }

private:
    void fromClient(std::span<const uint8_t> datagram) {
        const std::unique_ptr<HexEvent> event = UdpRelay::parse(datagram);
        if (event == nullptr) return;
        std::lock_guard<std::mutex> lock(mutex);
        if (event->getType() == E::COLUMN_INFO_REQUEST_EVENT) {
            const auto column = event->getValue<HexCoord2d>(E::POS2D);
            ++tally.columnRequests;
            tally.columns.emplace(column.q, column.r);
        } else if (event->getType() == E::GRAPHICS_INFO_REQUEST_EVENT) {
            ++tally.graphicsRequests;
            tally.graphics.insert(event->getValue<uint64_t>(E::GRAPHICS_ID));
        }
    }
    void fromServer(std::span<const uint8_t> datagram) {
        const std::unique_ptr<HexEvent> event = UdpRelay::parse(datagram);
        const uint64_t bytes = datagram.size() + HEADERS;
        std::lock_guard<std::mutex> lock(mutex);
        const uint32_t kind = event ? static_cast<uint32_t>(event->getType()) : 0;
        const uint64_t need = event ? needed.measure(*event, bytes) : bytes;
        tally.sent += bytes;
        tally.needed += need;
        tally.byKind[kind].first += bytes;
        tally.byKind[kind].second += need;
        tally.records += kind == E::CREATURE_INFO_EVENT;
    }

    std::mutex mutex; // guards the three below: the relay's thread counts, the test's takes
    NeededBytes needed;
    Tally tally;
    uint64_t idleBefore = 0;
    UdpRelay relay; // last: its thread runs the hooks above until it is destroyed
};

void report(const char* phase, const Tally& tally, double seconds) {
    const double sent = static_cast<double>(tally.sent) / seconds;
    const double needed = static_cast<double>(tally.needed) / seconds;
    std::printf("%s: sent %.0f bytes/s, needed %.0f bytes/s (%.1f times) over %.0f s\n", phase, sent, needed,
                needed > 0 ? sent / needed : 0.0, seconds);
    std::printf("  creature records %llu (%llu changing nothing); column requests %llu for %zu columns; graphics "
                "requests %llu for %zu graphics\n",
                static_cast<unsigned long long>(tally.records), static_cast<unsigned long long>(tally.idleRecords),
                static_cast<unsigned long long>(tally.columnRequests), tally.columns.size(),
                static_cast<unsigned long long>(tally.graphicsRequests), tally.graphics.size());
    std::vector<std::pair<uint64_t, uint32_t>> ranked;
    for (const auto& [kind, bytes] : tally.byKind) ranked.emplace_back(bytes.first, kind);
    std::sort(ranked.rbegin(), ranked.rend());
    for (std::size_t i = 0; i < ranked.size() && i < 10; ++i) {
        const uint32_t kind = ranked[i].second;
        const std::string name = kind > 0 && kind < E::NUM_EVENT_TYPES
                                     ? std::string(HexEventCatalogue::kind(static_cast<E::EventType>(kind)).name)
                                     : std::to_string(kind);
        std::printf("  %-32s sent %8.0f bytes/s, needed %8.0f\n", name.c_str(),
                    static_cast<double>(ranked[i].first) / seconds,
                    static_cast<double>(tally.byKind.at(kind).second) / seconds);
    }
    std::fflush(stdout);
}

// A root running this build, or the one QUILLMARSH_BENCH_PROGRAM names.
std::shared_ptr<GameRoot> benchRoot() {
    auto root = std::make_shared<GameRoot>();
    root->runBenchProgram();
    return root;
}

TEST(NetworkBandwidthBenchmark, BytesSentAndNeededByOneClientAtRestAndWalkingInTheStartVillage) {
    const uint16_t port = NetworkTestPeer::freeUdpPort();
    GameProcess server(
        {"--disable_graphics", "--seed", "7", "--world_name", "bandwidth", "--port", std::to_string(port)},
        benchRoot());
    ASSERT_TRUE(server.waitForOutput("World initialization complete.", 300s)) << server.output() << server.errors();
    CountingRelay relay({NetworkTestPeer::LOOPBACK, port});
    GameProcess client({"--disable_graphics", "--ip", "127.0.0.1", "--port", std::to_string(relay.port())},
                       benchRoot());
    ASSERT_TRUE(client.waitForOutput("HexTerrainNetworkLoader:processCreatureControlEvent", 60s))
        << client.output() << client.errors();
    // The first area of columns is loaded in about 3 s; what is measured is play.
    std::this_thread::sleep_for(10s);
    const std::optional<std::array<int, 3>> start = console_view::controlledCell(console_view::view(client, "0"));
    ASSERT_TRUE(start) << client.output();
    relay.take();
    std::this_thread::sleep_for(60s);
    const Tally rest = relay.take();

    // Back and forth about the start, for a minute.
    const auto walkStart = std::chrono::steady_clock::now();
    const std::vector<std::array<int, 2>> offsets{{5, 0}, {0, 5}, {-5, 0}, {0, -5}, {4, -4}, {-4, 4}};
    std::array<int, 3> at = *start;
    for (size_t i = 0; std::chrono::steady_clock::now() - walkStart < 60s; ++i) {
        const auto& [dq, dr] = offsets[i % offsets.size()];
        at = console_view::walkTo(client, at, {(*start)[0] + dq, (*start)[1] + dr, (*start)[2]});
    }
    const double walked = std::chrono::duration<double>(std::chrono::steady_clock::now() - walkStart).count();
    const Tally walking = relay.take();

    report("at rest in the start village", rest, 60.0);
    report("walking about the start village", walking, walked);
    EXPECT_LT(static_cast<double>(rest.sent) / 60.0, 50.0 * 1024.0);
    client.send("stop\n");
    EXPECT_EQ(client.wait(20s), 0);
    server.send("stop\n");
    EXPECT_EQ(server.wait(60s), 0);
}

} // namespace
