#include "benchmarks/BiomeGeneratorBenchmark.h"

#include <iostream>

int runBiomeGeneratorBenchmark() {
    std::cerr << "Error: --biome_benchmark is not available yet: world generation is not built.\n" << std::flush;
    return 1;
}
