// "gameloop_benchmark": builds a headless server world of size 250, puts the
// shipped creatures that have brains on it (SHIPPED_CREATURES_EACH of each,
// around the middle, the monsters hunting the animals) and times a number of
// ticks run back to back, printing the total and the mean tick. Generated
// terrain is not built yet, so the world is flat for now (said in the output).
#pragma once

#include <cstdint>
#include <string>

inline constexpr int SHIPPED_CREATURES_EACH = 25;

void runGameLoopBenchmark(int argc, char** argv, uint32_t seed, uint32_t ticks, const std::string& worldName);
