#include "benchmarks/GlobalPathBenchmark.h"

#include <iostream>

int runGlobalPathBenchmark(int, char**, uint32_t, const std::string&) {
    std::cerr << "Error: --global_path_benchmark is not available yet: global path finding is not built.\n" << std::flush;
    return 1;
}
