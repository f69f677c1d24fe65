#include "benchmarks/SuperPathBenchmark.h"

#include <iostream>

int runSuperPathBenchmark(int, char**, uint32_t, const std::string&) {
    std::cerr << "Error: --super_path_benchmark is not available yet: path finding is not built.\n" << std::flush;
    return 1;
}
