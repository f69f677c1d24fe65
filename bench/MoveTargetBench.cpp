// Step-target searches per second (getMoveTargetTile and its reversed form),
// the inner test of path finding, crawlers and generators, on one and on
// several threads reading the same terrain: a flat 64 x 64 world with stone
// blocks, holes and low ceilings scattered over it so that every offset rule
// is exercised.
#include "creatures/HexCreatureMovementHandler.h"
#include "random/HexRandom.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTileLibrary.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int SIZE = 64;

HexTerrain* benchTerrain() {
    static HexTerrain* terrain = [] {
        loadShippedTileTypes();
        HexTileLibrary* tiles = HexTileLibrary::getInstance();
        auto* built = new HexTerrain(SIZE);
        built->generateFlatTerrain();
        const uint64_t stone = tiles->getTileId("stone");
        const uint64_t air = tiles->getTileId("air");
        // A fixed pattern: no draw from the simulation's generator.
        for (int q = 0; q < SIZE; ++q) {
            for (int r = 0; r < SIZE; ++r) {
                const int kind = (q * 7 + r * 13) % 11;
                if (kind == 0) {
                    built->setTile(HexCoord(q, r, 2), stone); // a step up
                } else if (kind == 1) {
                    built->setTile(HexCoord(q, r, 1), air); // a step down
                } else if (kind == 2) {
                    built->setTile(HexCoord(q, r, 4), stone); // a low ceiling
                }
            }
        }
        return built;
    }();
    return terrain;
}

std::vector<HexCoord> startCells() {
    std::vector<HexCoord> cells;
    for (int q = 1; q < SIZE - 1; q += 3) {
        for (int r = 1; r < SIZE - 1; r += 3) {
            cells.emplace_back(q, r, 1);
        }
    }
    return cells;
}

template <bool Reversed>
void BM_MoveTargetSearch(benchmark::State& state) {
    HexTerrain* terrain = benchTerrain();
    const std::vector<HexCoord> cells = startCells();
    int64_t searches = 0;
    int64_t found = 0;
    for (auto _ : state) {
        for (const HexCoord& start : cells) {
            for (HexCoord2d::HexDirection direction : HexCoord2d::DIRECTIONS) {
                const MoveTarget target =
                    Reversed ? HexCreatureMovementHandler::getMoveTargetTileReversed(terrain, start, direction, 2, 2, 0)
                             : HexCreatureMovementHandler::getMoveTargetTile(terrain, start, direction, 2, 1, 0);
                found += target.found ? 1 : 0;
                benchmark::DoNotOptimize(target);
            }
        }
        searches += static_cast<int64_t>(cells.size()) * 6;
    }
    state.SetItemsProcessed(searches);
    state.counters["found_share"] = benchmark::Counter(
        searches ? static_cast<double>(found) / static_cast<double>(searches) : 0.0, benchmark::Counter::kAvgThreads);
}

} // namespace

BENCHMARK_TEMPLATE(BM_MoveTargetSearch, false)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK_TEMPLATE(BM_MoveTargetSearch, true)->Threads(1)->Threads(4)->UseRealTime();
