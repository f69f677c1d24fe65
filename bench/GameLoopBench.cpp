// The cost of one tick of an empty flat server world of size 250: the clock,
// the event drain and the tick handlers of the world's managers.
#include "HexWorldManager.h"
#include "TickHandler.h"

#include <benchmark/benchmark.h>

#include <iostream>
#include <string>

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
