// "random_benchmark": prints 100 draws of the seeded generator, 0 to 1000, one
// a line, so that runs with the same seed can be compared across machines.
#pragma once

#include <cstdint>

void runRandomSeedBenchmark(uint32_t seed);
