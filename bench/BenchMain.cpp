// The benchmarks' main: the game's own heap, then Google Benchmark's usual
// handling of the command line.
#include "HeapPages.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    // Measured as the game runs: see HeapPages.h.
    heap_pages::restartWithHugePages(argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
