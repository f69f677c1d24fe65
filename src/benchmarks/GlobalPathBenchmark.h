// "global_path_benchmark": builds a headless server world of size 250 and
// runs ticks + 1 ticks at real-time pace with the global path profiler
// recording over a window of that many ticks, then prints the duration log and
// the profiler's total search time and the time the main loop was blocked on
// the global path pool. The world is flat and the benchmark makes the
// requests itself, so the figures measure the pool alone: four per tick between walkable tiles drawn from the
// seeded generator (said in the output). It also prints the number of
// waypoints and how long the first linking pass took, when it ended during
// the run. Returns the exit status 0.
#pragma once

#include <cstdint>
#include <string>

int runGlobalPathBenchmark(int argc, char** argv, uint32_t ticks, const std::string& worldName);
