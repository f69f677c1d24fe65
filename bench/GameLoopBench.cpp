// The cost of one tick of an empty flat server world of size 250: the clock,
// the event drain and the tick handlers of the world's managers; and of the
// same world with the shipped creatures on it.
#include "HexWorldManager.h"
#include "TickHandler.h"
#include "HexWorld.h"
#include "BenchSupport.h"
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
// passed 10 ms, since a tick must never pass its 10 ms; and the worst and the
// count over 10 ms again for the steady ticks that follow the spawn.

// A flat size-250 world with the shipped crowd on it, made and ended without
// their start-up and shut-down lines.
class ShippedCrowd {
public:
    // bands: the crowd in bands of 1,000 on a larger world
    // (spreadShippedCreatureBands) instead of one block on a world of 250.
    explicit ShippedCrowd(int count, bool bands = false) {
        static std::string program = std::string(QUILLMARSH_SOURCE_DIR) + "/bin/quillmarsh";
        static char* argv[] = {program.data(), nullptr};
        std::streambuf* console = std::cout.rdbuf(nullptr);
        manager.initialize(1, argv);
        manager.initializeWorld(1, bands ? SPREAD_WORLD_SIZE : 250, FLAT_TERRAIN, true, false, "bench_world", "", 0,
                                0, "player");
        creatures = bands ? spreadShippedCreatureBands(manager.getWorld(), count)
                          : spreadShippedCreatures(manager.getWorld(), count);
        std::cout.rdbuf(console);
    }
    ~ShippedCrowd() {
        std::streambuf* console = std::cout.rdbuf(nullptr);
        manager.terminate();
        std::cout.rdbuf(console);
    }
    ShippedCrowd(const ShippedCrowd&) = delete;
    ShippedCrowd& operator=(const ShippedCrowd&) = delete;

    // One tick; its milliseconds.
    double tick() {
        const auto begin = std::chrono::steady_clock::now();
        manager.tick();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    }
    std::size_t size() const { return creatures; }

private:
    HexWorldManager manager;
    std::size_t creatures = 0;
};

// The ticks of a sorted list that passed the 10 ms budget.
static double over10ms(const std::vector<double>& sorted) {
    return static_cast<double>(sorted.end() - std::upper_bound(sorted.begin(), sorted.end(), 10.0));
}

static void shippedCreaturesTick(benchmark::State& state, bool bands) {
    ShippedCrowd crowd(static_cast<int>(state.range(0)), bands);
    std::vector<double> ticks;
    for (auto _ : state) {
        ticks.push_back(crowd.tick());
    }
    // The first ticks carry the spawn: every creature hears of all its
    // neighbours at once and watches each of them. The steady figures leave
    // them out, so that the spawn burst does not hide what every later tick
    // costs.
    constexpr std::size_t SPAWN_TICKS = 10;
    if (!ticks.empty()) {
        state.counters["spawn_ms"] = *std::max_element(
            ticks.begin(), ticks.begin() + static_cast<std::ptrdiff_t>(std::min(SPAWN_TICKS, ticks.size())));
    }
    std::vector<double> steady(ticks.begin() + static_cast<std::ptrdiff_t>(std::min(SPAWN_TICKS, ticks.size())),
                               ticks.end());
    std::sort(ticks.begin(), ticks.end());
    std::sort(steady.begin(), steady.end());
    state.counters["creatures"] = static_cast<double>(crowd.size());
    if (!ticks.empty()) {
        state.counters["median_ms"] = ticks[ticks.size() / 2];
        state.counters["worst_ms"] = ticks.back();
        state.counters["ticks_over_10ms"] = over10ms(ticks);
    }
    if (!steady.empty()) {
        state.counters["steady_worst_ms"] = steady.back();
        state.counters["steady_over_10ms"] = over10ms(steady);
    }
}
static void BM_ShippedCreaturesTick(benchmark::State& state) { shippedCreaturesTick(state, false); }
BENCHMARK(BM_ShippedCreaturesTick)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->Iterations(500);

// The same at the neighbour density of 1,000: the crowd in bands of 1,000 on
// a world of 598, so that a creature of 10,000 has as many neighbours in
// range as one of 1,000 (one block of 10,000 gives each about twice as many,
// and a creature's cost grows with its neighbours). /1000 is one band on the
// larger world, the twin of the plain /1000 above.
static void BM_ShippedCreaturesTickEqualDensity(benchmark::State& state) { shippedCreaturesTick(state, true); }
BENCHMARK(BM_ShippedCreaturesTickEqualDensity)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(500);

// The same crowd over thirty seconds of game. The first seconds are calm:
// the crowd's fights start, and their loot piles up, over the next ten to
// twenty, and each step of a creature then measures the items near it. The
// figures are those of the last ten seconds, when the tick has settled. The
// run of 10,000 takes a minute or more.
static void BM_ShippedCreaturesLongRun(benchmark::State& state) {
    ShippedCrowd crowd(static_cast<int>(state.range(0)));
    constexpr std::size_t LATE_TICKS = 1000;
    const std::size_t total = static_cast<std::size_t>(state.max_iterations);
    std::vector<double> late;
    std::size_t tick = 0;
    for (auto _ : state) {
        const double ms = crowd.tick();
        if (++tick + LATE_TICKS > total) late.push_back(ms);
    }
    std::sort(late.begin(), late.end());
    state.counters["creatures"] = static_cast<double>(crowd.size());
    if (!late.empty()) {
        state.counters["late_median_ms"] = late[late.size() / 2];
        state.counters["late_worst_ms"] = late.back();
        state.counters["late_over_10ms"] = over10ms(late);
    }
}
BENCHMARK(BM_ShippedCreaturesLongRun)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->Iterations(3000);
