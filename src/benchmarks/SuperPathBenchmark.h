// "super_path_benchmark": times local path searches between random walkable tiles.
// Not available until path finding is built: says so on standard error and returns
// the exit status 1, printing no figure.
#pragma once

#include <cstdint>
#include <string>

int runSuperPathBenchmark(int argc, char** argv, uint32_t paths, const std::string& worldName);
