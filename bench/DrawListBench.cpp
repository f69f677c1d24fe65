// Building the draw list of one frame: the visibility rays, the entries and
// their sort, over the start village of a generated world, seen from just
// above the village's floor in view direction 2, on worlds of sizes 160, 250
// and 500; and the same view over flat worlds of those sizes. The cost must
// follow the cells in view, not the size of the world. Generating the worlds
// takes a minute or more; each is made once per run and reused, and ended
// with the run.
#include "BenchRun.h"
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
#include <utility>

namespace {

// A server world of the given size and kind, kept for the whole run.
HexWorldManager& benchWorld(uint32_t size, HexTerrainType type) {
    static std::map<std::pair<uint32_t, HexTerrainType>, std::unique_ptr<HexWorldManager>> managers;
    auto& manager = managers[{size, type}];
    if (!manager) {
        if (managers.size() == 1) {
            // Generated worlds link their waypoints on a thread of their own
            // for as long as they live: they end as the game ends a world.
            BenchRun::atEnd([] {
                std::streambuf* console = std::cout.rdbuf(nullptr);
                for (auto& [key, ending] : managers) {
                    if (ending) ending->terminate();
                }
                managers.clear();
                std::cout.rdbuf(console);
            });
        }
        manager = std::make_unique<HexWorldManager>();
        std::streambuf* console = std::cout.rdbuf(nullptr);
        manager->initialize(1, BenchRun::argv());
        manager->initializeWorld(7, size, type, true, false, "bench_draw_list_" + std::to_string(size), "", 0, 0,
                                 "player");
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

void measureDrawList(benchmark::State& state, HexWorld* world, const HexCoord& centre, int drawHeight) {
    HexVisualEffectManager effects(world);
    size_t entries = 0;
    for (auto _ : state) {
        const auto list = HexDrawVisibilityCalculator::calculateVisibleTiles(
            world->getTerrain(), world, &effects, centre, drawHeight, HexCoord2d::DIRECTION_2, 0, 0);
        entries = list.size();
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["entries"] = static_cast<double>(entries);
}

void BM_DrawListOverStartVillage(benchmark::State& state) {
    HexWorld* world = benchWorld(static_cast<uint32_t>(state.range(0)), GENERATED_TERRAIN).getWorld();
    const HexCoord centre = villageStart(world);
    measureDrawList(state, world, centre, std::min(centre.z + 4, 63));
}

// The same view of the same ground on flat worlds of each size: any
// difference comes from the size of the world alone.
void BM_DrawListOverFlatWorld(benchmark::State& state) {
    HexWorld* world = benchWorld(static_cast<uint32_t>(state.range(0)), FLAT_TERRAIN).getWorld();
    const HexCoord2d size = world->getTerrain()->getSize();
    measureDrawList(state, world, HexCoord(size.q / 2, size.r / 2, 2), 12);
}

} // namespace

BENCHMARK(BM_DrawListOverStartVillage)
    ->Arg(160)
    ->Arg(250)
    ->Arg(500)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_DrawListOverFlatWorld)
    ->Arg(160)
    ->Arg(250)
    ->Arg(500)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);
