// The benchmarks' main: the heap goes on huge pages as the game's does, so
// that the figures are those of the game.
#include "BenchRun.h"
#include "HugePageHeap.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    HugePageHeap::restartWithHugePages(argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    BenchRun::end();
    benchmark::Shutdown();
    return 0;
}
