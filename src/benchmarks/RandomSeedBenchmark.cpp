/*
 * Seeds the shared generator, prints its draws and flushes once at the end.
 */
#include "benchmarks/RandomSeedBenchmark.h"

#include "random/HexRandom.h"

#include <iostream>

void runRandomSeedBenchmark(uint32_t seed) {
    HexRandom::seed(seed);
    for (int i = 0; i < 100; ++i) {
        std::cout << HexRandom::getUniformInt(0, 1000) << '\n';
    }
    std::cout << std::flush;
}
