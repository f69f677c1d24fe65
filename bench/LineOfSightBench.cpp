// Line of sight over a flat world: every ranged attack, beam and throw asks it
// once, so its cost grows with the line's length (two samples per tile).
#include "terrain/HexTerrain.h"
#include "terrain/HexTerrainReachabilityCalculator.h"
#include "terrain/HexTileLibrary.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <set>
#include <string>

namespace {

void BM_LineOfSight(benchmark::State& state) {
    loadShippedTileTypes();
    HexTerrain terrain(64);
    terrain.generateFlatTerrain();
    const int length = static_cast<int>(state.range(0));
    const HexCoord from(10, 10, 2);
    const HexCoord to(10 + length, 10 + length / 2, 3);
    for (auto _ : state)
        benchmark::DoNotOptimize(HexTerrainReachabilityCalculator::isReachable(from, to, &terrain, {}));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LineOfSight)->Arg(1)->Arg(8)->Arg(30);

} // namespace
