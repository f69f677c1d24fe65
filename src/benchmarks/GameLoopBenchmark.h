// "gameloop_benchmark": builds a headless server world of size 250 and times a
// number of ticks run back to back. Generated terrain is not built yet, so
// the world is flat for now (said in the output): the figure is the cost of
// a tick of an empty flat world.
#pragma once

#include <cstdint>
#include <string>

void runGameLoopBenchmark(int argc, char** argv, uint32_t seed, uint32_t ticks, const std::string& worldName);
