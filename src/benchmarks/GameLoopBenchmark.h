// "gameloop_benchmark": builds a headless server world of size 250, puts the
// shipped creatures that have brains on it (SHIPPED_CREATURES_EACH of each,
// the grazers and the monsters side by side around the middle, where the
// monsters' brains find the grazers to hunt and the grazers' brains flee or
// defend their herd) and times a number of ticks run back to back, printing
// the total, the mean tick and the fights seen (attack starts, hits, deaths).
// The world is flat (said in the output); it does not yet run on a generated
// world with its cities and spawners.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class HexWorld;

inline constexpr int SHIPPED_CREATURES_EACH = 25;

void runGameLoopBenchmark(int argc, char** argv, uint32_t seed, uint32_t ticks, const std::string& worldName);

// Puts count creatures of each shipped type that has a brain on a square
// around the middle of the world, the grazers first and the monsters beside
// them, within reach of each other's brains. Returns how many were placed.
std::size_t populateGameLoopWorld(HexWorld* world, int count);
