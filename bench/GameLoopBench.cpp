// The cost of one tick of an empty flat server world of size 250: the clock,
// the event drain and the tick handlers of the world's managers; and of the
// same world with the shipped creatures on it.
#include "HexWorldManager.h"
#include "TickHandler.h"
#include "HexWorld.h"
#include "creatures/HexCreatureLibrary.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <string>
#include <vector>

static void BM_EmptyFlatWorldTick(benchmark::State& state) {
    static std::string program = std::string(QUILLMARSH_SOURCE_DIR) + "/bin/quillmarsh";
    static char* argv[] = {program.data(), nullptr};
    HexWorldManager manager;
    // The start-up lines are not part of the measurement.
    std::streambuf* console = std::cout.rdbuf(nullptr);
    manager.initialize(1, argv);
    manager.initializeWorld(1, 250, FLAT_TERRAIN, true, false, "bench_world", "", 0, 0, "player");
    std::cout.rdbuf(console);
    for (auto _ : state) {
        manager.tick();
    }
    manager.terminate();
}
BENCHMARK(BM_EmptyFlatWorldTick)->Unit(benchmark::kMicrosecond);

// The tick of the same world with the shipped creatures that have brains on
// it, a quarter of the count of each of the four types the game-loop switch
// spawns. The switch packs its creatures twenty to a row around the middle,
// which leaves most of 10,000 off the world; here the types alternate along
// rows of 115, two columns apart, so that every creature stands on it.
// Reports the median and the worst tick besides the mean, and how many ticks
// passed 10 ms, since a tick must never pass its 10 ms.
static std::size_t spreadShippedCreatures(HexWorld* world, int count) {
    const char* types[] = {"alpaca", "mama_llama", "goblin", "skeleton"};
    std::size_t placed = 0;
    for (int i = 0; i < count; ++i) {
        const uint64_t typeId = HexCreatureLibrary::getInstance()->getCreatureId(types[i % 4]);
        if (typeId == 0) continue;
        const HexCoord2d column(10 + (i % 115) * 2, 10 + (i / 115) * 2);
        world->createCreature(typeId, world->getTopWalkableCoord(column));
        ++placed;
    }
    return placed;
}

static void BM_ShippedCreaturesTick(benchmark::State& state) {
    static std::string program = std::string(QUILLMARSH_SOURCE_DIR) + "/bin/quillmarsh";
    static char* argv[] = {program.data(), nullptr};
    HexWorldManager manager;
    std::streambuf* console = std::cout.rdbuf(nullptr);
    manager.initialize(1, argv);
    manager.initializeWorld(1, 250, FLAT_TERRAIN, true, false, "bench_world", "", 0, 0, "player");
    const std::size_t creatures = spreadShippedCreatures(manager.getWorld(), static_cast<int>(state.range(0)));
    std::cout.rdbuf(console);
    std::vector<double> ticks;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        manager.tick();
        ticks.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
    }
    std::sort(ticks.begin(), ticks.end());
    state.counters["creatures"] = static_cast<double>(creatures);
    if (!ticks.empty()) {
        state.counters["median_ms"] = ticks[ticks.size() / 2];
        state.counters["worst_ms"] = ticks.back();
        state.counters["ticks_over_10ms"] = static_cast<double>(
            ticks.end() - std::upper_bound(ticks.begin(), ticks.end(), 10.0));
    }
    console = std::cout.rdbuf(nullptr);
    manager.terminate();
    std::cout.rdbuf(console);
}
BENCHMARK(BM_ShippedCreaturesTick)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->Iterations(500);
