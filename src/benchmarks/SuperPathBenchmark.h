// "super_path_benchmark": builds a headless server world of size 250 with
// generated terrain and times local path searches (HexSuperPathFinder::findPath)
// between random walkable tiles of its middle, with the pairs drawn from a
// seeded generator before timing starts. Prints the number of tiles found, the
// paths and their total steps, and the duration log; returns the exit status 0.
#pragma once

#include <cstdint>
#include <string>

int runSuperPathBenchmark(int argc, char** argv, uint32_t paths, const std::string& worldName);
