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
#include <ctime>
#include <iostream>
#include <numeric>
#include <string>
#include <vector>

static void BM_EmptyFlatWorldTick(benchmark::State& state) {
    HexWorldManager manager;
    // The start-up lines are not part of the measurement.
    std::streambuf* console = std::cout.rdbuf(nullptr);
    manager.initialize(1, BenchRun::argv());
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
        std::streambuf* console = std::cout.rdbuf(nullptr);
        manager.initialize(1, BenchRun::argv());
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
    // One tick; its milliseconds, and the milliseconds of processor time the
    // calling thread spent on it (cpuMs). On a host loaded by other work the
    // clock also counts the time the tick waited for a processor, which the
    // thread's own time leaves out.
    double tick(double& cpuMs) {
        const double before = threadCpuMs();
        const double ms = tick();
        cpuMs = threadCpuMs() - before;
        return ms;
    }
    std::size_t size() const { return creatures; }

private:
    static double threadCpuMs() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    }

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
    std::vector<double> cpu;
    ticks.reserve(static_cast<std::size_t>(state.max_iterations));
    cpu.reserve(static_cast<std::size_t>(state.max_iterations));
    for (auto _ : state) {
        double cpuMs = 0;
        ticks.push_back(crowd.tick(cpuMs));
        cpu.push_back(cpuMs);
    }
    // The first ticks carry the spawn: every creature hears of all its
    // neighbours at once and watches each of them. The steady figures leave
    // them out, so that the spawn burst does not hide what every later tick
    // costs. How the burst falls between the first two ticks depends on how
    // soon the proximity workers finish, so the spawn is also given whole
    // (spawn_total_ms), and as the main thread's own processor time
    // (spawn_cpu_ms). That time leaves out the waits for a processor, which
    // a loaded host stretches, and the waits for the workers too: it is the
    // main thread's share of the work, beside the clock's figures, not a
    // tick's length.
    constexpr std::size_t SPAWN_TICKS = 10;
    if (!ticks.empty()) {
        const auto spawnEnd = static_cast<std::ptrdiff_t>(std::min(SPAWN_TICKS, ticks.size()));
        state.counters["spawn_ms"] = *std::max_element(ticks.begin(), ticks.begin() + spawnEnd);
        state.counters["spawn_total_ms"] = std::accumulate(ticks.begin(), ticks.begin() + spawnEnd, 0.0);
        state.counters["spawn_cpu_ms"] = std::accumulate(cpu.begin(), cpu.begin() + spawnEnd, 0.0);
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
    std::sort(cpu.begin(), cpu.end());
    if (!cpu.empty()) {
        state.counters["median_cpu_ms"] = cpu[cpu.size() / 2];
    }
}
static void BM_ShippedCreaturesTick(benchmark::State& state) { shippedCreaturesTick(state, false); }
BENCHMARK(BM_ShippedCreaturesTick)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->Iterations(500);

// The same at the neighbour density of 1,000: the crowd in bands of 1,000 on
// a world of 598, so that a creature of 10,000 has as many neighbours in
// range as one of 1,000 (one block of 10,000 gives each about twice as many,
// and a creature's cost grows with its neighbours). /1000 is one band on the
// larger world, the twin of the plain /1000 above. Repeat these in fresh
// processes (one --benchmark_filter per size, run in turn), not with
// --benchmark_repetitions: a crowd on the second or third world a process
// makes ticks 1.3 to 2.1 times slower than on its first, where a game makes
// one world (why is not yet known: the threads of the earlier worlds are
// gone), so repetitions in one process do not measure a game's crowd.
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
