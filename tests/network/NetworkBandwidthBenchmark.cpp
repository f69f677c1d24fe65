// Bandwidth of the server's mirroring: a client joins a generated world of
// size 160 through a counting UDP relay and stands in the start village for
// 60 s; the test reports the bytes per second the server sent it and which
// kinds of event made them up. Long (world generation and a minute of play).
#include "GameProcess.h"
#include "NetworkTestPeer.h"
#include "events/HexEvent.h"
#include "events/HexEventSerializer.h"
#include "events/HexEventCatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Passes datagrams between one client and the server and counts what the
// server sends, by event kind.
class CountingRelay {
public:
    explicit CountingRelay(const NetworkEndpoint& server) : server(server) {
        front.bind(0, NetworkTestPeer::LOOPBACK);
        worker = std::thread([this] { run(); });
    }
    ~CountingRelay() {
        stopping = true;
        worker.join();
    }
    uint16_t port() const { return front.getLocalPort(); }
    void reset() {
        std::lock_guard<std::mutex> lock(mutex);
        bytesByKind.clear();
        total = 0;
    }
    std::pair<uint64_t, std::map<uint32_t, uint64_t>> counts() {
        std::lock_guard<std::mutex> lock(mutex);
        return {total, bytesByKind};
    }

private:
    void run() {
        std::array<uint8_t, 1400> buffer;
        NetworkEndpoint client{};
        while (!stopping) {
            bool idle = true;
            NetworkEndpoint from;
            if (auto length = front.receive(buffer, from)) {
                client = from;
                back.send(std::span<const uint8_t>(buffer.data(), *length), server);
                idle = false;
            }
            if (auto length = back.receive(buffer, from)) {
                uint32_t kind = 0;
                try {
                    std::unique_ptr<HexEvent> event;
                    HexEventSerializer::unserializeEvent(event, buffer.data(), buffer.data() + *length);
                    kind = event->getValue<uint32_t>(HexEvent::TYPE);
                } catch (const std::exception&) {
                }
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    // 28 bytes of IPv4 and UDP headers per datagram.
                    bytesByKind[kind] += *length + 28;
                    total += *length + 28;
                }
                if (client.port != 0) front.send(std::span<const uint8_t>(buffer.data(), *length), client);
                idle = false;
            }
            if (idle) std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }

    NetworkEndpoint server;
    UdpSocket front;
    UdpSocket back;
    std::thread worker;
    std::atomic<bool> stopping{false};
    std::mutex mutex;
    std::map<uint32_t, uint64_t> bytesByKind;
    uint64_t total = 0;
};

TEST(NetworkBandwidthBenchmark, BytesPerSecondSentToOneClientInTheStartVillage) {
    const uint16_t port = NetworkTestPeer::freeUdpPort();
    GameProcess server({"--disable_graphics", "--world_size", "160", "--world_name", "bandwidth", "--port",
                        std::to_string(port)});
    ASSERT_TRUE(server.waitForOutput("World initialization complete.", std::chrono::seconds(300)))
        << server.output() << server.errors();
    CountingRelay relay({NetworkTestPeer::LOOPBACK, port});
    GameProcess client({"--disable_graphics", "--ip", "127.0.0.1", "--port", std::to_string(relay.port()),
                        "--world_size", "160"});
    ASSERT_TRUE(client.waitForOutput("HexTerrainNetworkLoader:processCreatureControlEvent", std::chrono::seconds(60)))
        << client.output() << client.errors();
    // The first area of columns is loaded in about 3 s; the minute measured is play.
    std::this_thread::sleep_for(std::chrono::seconds(10));
    relay.reset();
    std::this_thread::sleep_for(std::chrono::seconds(60));
    const auto [total, byKind] = relay.counts();
    const double perSecond = static_cast<double>(total) / 60.0;
    std::vector<std::pair<uint64_t, uint32_t>> ranked;
    for (const auto& [kind, bytes] : byKind) ranked.emplace_back(bytes, kind);
    std::sort(ranked.rbegin(), ranked.rend());
    std::printf("bandwidth to one client in the start village: %.0f bytes/s over 60 s\n", perSecond);
    for (std::size_t i = 0; i < ranked.size() && i < 8; ++i) {
        const uint32_t kind = ranked[i].second;
        const std::string name = kind > 0 && kind < HexEvent::NUM_EVENT_TYPES
                                     ? std::string(HexEventCatalogue::kind(static_cast<HexEvent::EventType>(kind)).name)
                                     : std::to_string(kind);
        std::printf("  %-32s %8.0f bytes/s\n", name.c_str(), static_cast<double>(ranked[i].first) / 60.0);
    }
    EXPECT_LT(perSecond, 50.0 * 1024.0);
    client.send("stop\n");
    EXPECT_EQ(client.wait(std::chrono::seconds(20)), 0);
    server.send("stop\n");
    EXPECT_EQ(server.wait(std::chrono::seconds(60)), 0);
}

} // namespace
