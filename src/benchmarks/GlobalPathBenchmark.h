// "global_path_benchmark": builds a headless server world of size 250 with
// generated terrain, whose creatures ask the global path pool for their long
// routes through their movers, and runs ticks + 1 ticks at real-time pace with
// the global path profiler recording over a window of that many ticks, then
// prints the duration log and the profiler's total search time and the time
// the main loop was blocked on the global path pool. It also prints the number
// of waypoints, the global paths the creatures had searched and how long the
// first linking pass took, when it ended during the run. Returns the exit
// status 0.
#pragma once

#include <cstdint>
#include <string>

int runGlobalPathBenchmark(int argc, char** argv, uint32_t ticks, const std::string& worldName);
