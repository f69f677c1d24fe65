// Building the terrain of a flat world: the grid of columns and the tile
// types written into it, as world creation does for a flat test world.
#include "terrain/HexColumn.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTileLibrary.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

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

// The plain baseline: a grid of the same size and column size, allocated row
// by row as the terrain is, and filled with the flat world's type bytes and
// free bits by plain stores.
void BM_PlainGridFill(benchmark::State& state) {
    struct PlainColumn {
        uint8_t types[HexColumn::TILES_PER_COLUMN];
        uint64_t freeMask;
        uint8_t rest[sizeof(HexColumn) - HexColumn::TILES_PER_COLUMN - sizeof(uint64_t)];
    };
    static_assert(sizeof(PlainColumn) == sizeof(HexColumn));
    const int size = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::vector<std::vector<PlainColumn>> grid;
        grid.reserve(static_cast<size_t>(size));
        for (int q = 0; q < size; ++q) grid.emplace_back(static_cast<size_t>(size));
        for (auto& row : grid) {
            for (PlainColumn& column : row) {
                column.types[0] = 1;
                column.types[1] = 2;
                for (int z = 2; z < HexColumn::TILES_PER_COLUMN; ++z) column.types[z] = 3;
                column.freeMask = ~uint64_t{0};
            }
        }
        benchmark::DoNotOptimize(grid[size / 2][size / 2].types[1]);
    }
}
BENCHMARK(BM_PlainGridFill)->Arg(250)->Unit(benchmark::kMillisecond);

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
