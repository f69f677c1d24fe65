#include "benchmarks/BiomeGeneratorBenchmark.h"

#include "DurationLog.h"
#include "HexTerrainExposed.h"

#include <memory>

void runBiomeGeneratorBenchmark() {
    auto terrain = std::make_unique<HexTerrainExposed>(250);
    DurationLog durations;
    durations.addTimePoint();
    durations.print("Biome generation time: ");
    terrain.reset();
}
