// The server's tick while peers send to it: 50 senders on the loopback address,
// each with its own accepted connection, send tick requests (which the server
// answers) at a given total rate for 10 s, while a flat server world of size
// 250 runs its ticks in real time, empty or with a crowd of the shipped
// creatures (the game-loop benchmark's crowd). Reports the median,
// 99th-percentile and worst tick, and the resident memory before and after;
// the rate 0 is the plain twin to compare with, on the same machine in the
// same run.
#include "BenchSupport.h"
#include "HexWorldManager.h"
#include "TickHandler.h"
#include "events/HexEvent.h"
#include "events/HexEventSerializer.h"
#include "network/NetworkHandler.h"
#include "network/UdpSocket.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int SENDERS = 50;
constexpr auto RUN_TIME = std::chrono::seconds(10);

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * 4096.0 / (1024.0 * 1024.0);
}

void sendEvent(UdpSocket& socket, std::unique_ptr<HexEvent> event, uint32_t number, const NetworkEndpoint& to) {
    event->setField(HexEvent::COUNT, &number, sizeof(number));
    std::array<uint8_t, 1400> buffer;
    const uint8_t* end = HexEventSerializer::serializeEvent(*event, buffer.data(), buffer.data() + buffer.size());
    socket.send(std::span<const uint8_t>(buffer.data(), static_cast<std::size_t>(end - buffer.data())), to);
}

// Drops whatever the server answered, so that the senders' buffers never fill.
void drain(std::vector<std::unique_ptr<UdpSocket>>& sockets) {
    std::array<uint8_t, 1400> buffer;
    for (auto& socket : sockets) {
        NetworkEndpoint from;
        while (socket->receive(buffer, from)) {
        }
    }
}

} // namespace

static void BM_ServerTickUnderTraffic(benchmark::State& state) {
    const auto rate = static_cast<double>(state.range(0)); // datagrams a second, all senders together
    const auto crowd = static_cast<int>(state.range(1));   // shipped creatures on the world
    HexWorldManager manager;
    std::streambuf* console = std::cout.rdbuf(nullptr);
    manager.initialize(1, BenchRun::argv());
    manager.initializeWorld(1, 250, FLAT_TERRAIN, true, false, "bench_network", "", 0, 0, "player");
    spreadShippedCreatures(manager.getWorld(), crowd);
    std::cout.rdbuf(console);
    const NetworkEndpoint server{0x7F000001, manager.getNetworkHandler()->getLocalPort()};

    std::vector<std::unique_ptr<UdpSocket>> sockets;
    std::vector<uint32_t> numbers(SENDERS, 0);
    for (int i = 0; i < SENDERS; ++i) {
        sockets.push_back(std::make_unique<UdpSocket>());
        sockets.back()->bind(0, 0x7F000001);
        sendEvent(*sockets.back(), HexEvent::makeVersionCheckRequestEvent(), ++numbers[i], server);
    }
    // The crowd's spawn ticks are not part of the measurement.
    for (int i = 0; i < 300; ++i) {
        manager.tick();
    }
    drain(sockets);

    for (auto _ : state) {
        std::atomic<bool> running{true};
        std::atomic<long> sent{0};
        std::thread senders([&] {
            if (rate <= 0) return;
            const auto period = std::chrono::duration<double>(1.0 / rate);
            auto next = std::chrono::steady_clock::now();
            for (long i = 0; running.load(); ++i) {
                const int sender = static_cast<int>(i % SENDERS);
                sendEvent(*sockets[sender], HexEvent::makeTickRequestEvent(), ++numbers[sender], server);
                sent.fetch_add(1);
                if (sender == SENDERS - 1) drain(sockets);
                next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
                std::this_thread::sleep_until(next);
            }
        });
        const double memoryBefore = residentMegabytes();
        std::vector<double> ticks;
        TickHandler::getInstance()->resyncTime();
        const auto end = std::chrono::steady_clock::now() + RUN_TIME;
        while (std::chrono::steady_clock::now() < end) {
            while (TickHandler::getInstance()->shouldTick()) {
                const auto begin = std::chrono::steady_clock::now();
                manager.tick();
                ticks.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
            }
            manager.waitForNextTick();
        }
        running = false;
        senders.join();
        const double memoryAfter = residentMegabytes();
        std::sort(ticks.begin(), ticks.end());
        state.SetIterationTime(std::chrono::duration<double>(RUN_TIME).count());
        state.counters["ticks"] = static_cast<double>(ticks.size());
        state.counters["median_ms"] = ticks[ticks.size() / 2];
        state.counters["p99_ms"] = ticks[ticks.size() * 99 / 100];
        state.counters["worst_ms"] = ticks.back();
        state.counters["datagrams"] = static_cast<double>(sent.load());
        state.counters["rss_before_mb"] = memoryBefore;
        state.counters["rss_after_mb"] = memoryAfter;
    }
    state.counters["connections"] = static_cast<double>(manager.getNetworkHandler()->getConnectionCount());
    console = std::cout.rdbuf(nullptr);
    manager.terminate();
    std::cout.rdbuf(console);
}
BENCHMARK(BM_ServerTickUnderTraffic)
    ->Args({0, 0})
    ->Args({1000, 0})
    ->Args({0, 1000})
    ->Args({1000, 1000})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
