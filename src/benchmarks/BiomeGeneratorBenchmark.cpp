#include "benchmarks/BiomeGeneratorBenchmark.h"

#include "DurationLog.h"
#include "HexTerrainExposed.h"
#include "HexWorldManager.h"
#include "random/HexRandom.h"

#include <iostream>
#include <memory>

namespace {

constexpr int BENCHMARK_SIZE = 250;
// The seed of the timed surface when the command line gives none.
constexpr uint32_t DEFAULT_SEED = 7;

} // namespace

void runBiomeGeneratorBenchmark(int argc, char** argv, uint32_t seed) {
    // The surface is drawn from the tile and biome libraries.
    HexWorldManager manager;
    manager.initialize(argc, argv);
    auto terrain = std::make_unique<HexTerrainExposed>(BENCHMARK_SIZE);
    HexRandom::seed(seed == 0 ? DEFAULT_SEED : seed);
    DurationLog durations;
    terrain->generateTerrain();
    durations.addTimePoint();
    durations.print("Biome generation time: ");
    const double columns = static_cast<double>(BENCHMARK_SIZE) * BENCHMARK_SIZE;
    std::cout << "Biome generation per million columns: " << durations.getTotalSeconds() * 1e6 / columns << " s\n"
              << std::flush;
    terrain.reset();
}
