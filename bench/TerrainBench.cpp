// Building the terrain of a flat world: the grid of columns and the tile
// types written into it, as world creation does for a flat test world.
#include "terrain/HexColumn.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTileLibrary.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace {

// Resident memory of the process in bytes (Linux), 0 when unknown.
long residentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    return resident * 4096;
}

void BM_FlatTerrainBuild(benchmark::State& state) {
    loadShippedTileTypes();
    const int size = static_cast<int>(state.range(0));
    long grown = 0;
    for (auto _ : state) {
        long before = residentBytes();
        HexTerrain terrain(size);
        terrain.generateFlatTerrain();
        benchmark::DoNotOptimize(terrain.getTile(HexCoord(size / 2, size / 2, 1)).getTypeId());
        grown = residentBytes() - before;
    }
    state.counters["columns"] = static_cast<double>(size) * size;
    state.counters["column_bytes"] = static_cast<double>(sizeof(HexColumn));
    state.counters["grid_MB"] = static_cast<double>(size) * size * sizeof(HexColumn) / (1024.0 * 1024.0);
    state.counters["rss_growth_MB"] = static_cast<double>(grown) / (1024.0 * 1024.0);
}
BENCHMARK(BM_FlatTerrainBuild)->Arg(250)->Unit(benchmark::kMillisecond);

// The lock-free read a path finder makes for every cell it expands.
void BM_WalkableTest(benchmark::State& state) {
    loadShippedTileTypes();
    HexTerrain terrain(64);
    terrain.generateFlatTerrain();
    int i = 0;
    for (auto _ : state) {
        HexCoord p(i & 63, (i >> 6) & 63, 1 + (i & 1));
        benchmark::DoNotOptimize(terrain.isTileWalkable(p));
        ++i;
    }
}
BENCHMARK(BM_WalkableTest);

} // namespace
