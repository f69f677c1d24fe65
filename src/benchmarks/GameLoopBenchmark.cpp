#include "benchmarks/GameLoopBenchmark.h"

#include "DurationLog.h"
#include "HexWorldManager.h"

#include <iostream>

void runGameLoopBenchmark(int argc, char** argv, uint32_t seed, uint32_t ticks, const std::string& worldName) {
    HexWorldManager manager;
    manager.initialize(argc, argv);
    manager.initializeWorld(seed, 250, FLAT_TERRAIN, true, false, worldName, "", 0, 0, "player");
    std::cout << "GameLoop benchmark on a flat world of size 250 (generated terrain is not available yet), "
              << ticks << " ticks\n" << std::flush;
    DurationLog durations;
    for (uint32_t i = 0; i < ticks; ++i) {
        manager.tick();
    }
    durations.addTimePoint();
    durations.print("GameLoop benchmark time: ");
    manager.terminate();
}
