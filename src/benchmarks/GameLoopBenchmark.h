// "gameloop_benchmark": builds (or loads, when a world of that name is saved)
// a headless server world of size 250 with generated terrain, so its cities,
// citizens, spawners and wild creatures all live, and times a number of ticks
// run back to back, printing the total, the mean, median and worst tick, the
// ticks over the 10 ms budget and the fights seen (attack starts, hits,
// deaths).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class HexWorld;

void runGameLoopBenchmark(int argc, char** argv, uint32_t seed, uint32_t ticks, const std::string& worldName);

// Puts count creatures of each shipped type that has a brain on a square
// around the middle of the world, the grazers first and the monsters beside
// them, within reach of each other's brains. Returns how many were placed.
std::size_t populateGameLoopWorld(HexWorld* world, int count);

// What a run of ticks took, in milliseconds; all zero for no ticks.
struct TickStatistics {
    double mean = 0.0;
    double median = 0.0; // the upper middle for an even count
    double worst = 0.0;
    std::size_t overBudget = 0; // ticks over 10 ms
};

TickStatistics summarizeTicks(std::vector<double> milliseconds);
