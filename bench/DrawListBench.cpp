// Building the draw list of one frame: the visibility rays, the entries and
// their sort, over the start village of a generated world, seen from just
// above the village's floor in view direction 2. The same view on worlds of
// sizes 160, 250 and 500: the cost must follow the cells in view, not the
// size of the world. Generating the worlds takes a minute or more; each is
// made once per run and reused across repetitions.
#include "HexWorld.h"
#include "HexWorldManager.h"
#include "graphics/effects/HexVisualEffectManager.h"
#include "graphics/view/HexDrawVisibilityCalculator.h"
#include "terrain/HexTerrain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <string>

namespace {

// A generated server world of the given size, kept for the whole run.
HexWorldManager& generatedWorld(uint32_t size) {
    static std::map<uint32_t, std::unique_ptr<HexWorldManager>> managers;
    auto& manager = managers[size];
    if (!manager) {
        static std::string program = std::string(QUILLMARSH_SOURCE_DIR) + "/bin/quillmarsh";
        static char* argv[] = {program.data(), nullptr};
        manager = std::make_unique<HexWorldManager>();
        std::streambuf* console = std::cout.rdbuf(nullptr);
        manager->initialize(1, argv);
        manager->initializeWorld(7, size, GENERATED_TERRAIN, true, false, "bench_draw_list_" + std::to_string(size),
                                 "", 0, 0, "player");
        std::cout.rdbuf(console);
    }
    return *manager;
}

// The start village is the uppermost region below the surface.
HexCoord villageStart(HexWorld* world) {
    HexCoord best(world->getTerrain()->getSize().q / 2, world->getTerrain()->getSize().r / 2, 0);
    for (const HexCoord& start : world->getTerrain()->getRegionStarts()) {
        if (start.z >= best.z) best = start;
    }
    return best;
}

void BM_DrawListOverStartVillage(benchmark::State& state) {
    HexWorld* world = generatedWorld(static_cast<uint32_t>(state.range(0))).getWorld();
    HexVisualEffectManager effects(world);
    const HexCoord centre = villageStart(world);
    const int drawHeight = std::min(centre.z + 4, 63);
    size_t entries = 0;
    for (auto _ : state) {
        const auto list = HexDrawVisibilityCalculator::calculateVisibleTiles(
            world->getTerrain(), world, &effects, centre, drawHeight, HexCoord2d::DIRECTION_2, 0, 0);
        entries = list.size();
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["entries"] = static_cast<double>(entries);
}

} // namespace

BENCHMARK(BM_DrawListOverStartVillage)
    ->Arg(160)
    ->Arg(250)
    ->Arg(500)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
