// "global_path_benchmark": times global path requests over real-time ticks.
// Not available until global path finding is built: says so on standard error and returns
// the exit status 1, printing no figure.
#pragma once

#include <cstdint>
#include <string>

int runGlobalPathBenchmark(int argc, char** argv, uint32_t ticks, const std::string& worldName);
