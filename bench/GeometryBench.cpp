// Shape generators and hashing of coordinates: the proximity detector, the
// renderer's visibility test and area abilities build rings and hexagons many
// times per tick, and unordered maps of tiles hash on every look-up.
#include "geometry/HexCoord.h"
#include "geometry/HexGeometry.h"

#include <benchmark/benchmark.h>

#include <unordered_set>

static void BM_GenerateRingCoords(benchmark::State& state) {
    const int32_t radius = static_cast<int32_t>(state.range(0));
    // The full call is timed, including building its result and freeing it; DoNotOptimize keeps
    // the compiler from dropping a result that nothing reads.
    for (auto _ : state) benchmark::DoNotOptimize(HexCoord2d::generateRingCoords(radius, HexCoord2d(3, -7)));
    // An item here is one call, not one coordinate, so the rates for radius 1 and 32 compare whole
    // shapes.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GenerateRingCoords)->Arg(1)->Arg(8)->Arg(32);

static void BM_GenerateAreaCoords(benchmark::State& state) {
    const int32_t radius = static_cast<int32_t>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(HexCoord2d::generateAreaCoords(radius, HexCoord2d(3, -7)));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GenerateAreaCoords)->Arg(1)->Arg(8)->Arg(32);

// The argument sets only the radius; the second parameter stays 3 in both runs, so they differ in
// radius alone.
static void BM_GenerateVolumeCoords(benchmark::State& state) {
    const int32_t radius = static_cast<int32_t>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(HexCoord::generateVolumeCoords(radius, 3, HexCoord(3, -7, 10)));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GenerateVolumeCoords)->Arg(2)->Arg(8);

static void BM_UnorderedTileLookup(benchmark::State& state) {
    std::vector<HexCoord> tiles = HexCoord::generateVolumeCoords(10, 5, HexCoord());
    // Filled before the loop, so inserts and rehashing stay out of the timing. Every later look-up
    // is a hit, because the set holds exactly the tiles probed.
    std::unordered_set<HexCoord> set(tiles.begin(), tiles.end());
    for (auto _ : state)
        for (const HexCoord& t : tiles) benchmark::DoNotOptimize(set.contains(t));
    // One pass probes each tile once, so an item is a single look-up.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(tiles.size()));
}
BENCHMARK(BM_UnorderedTileLookup);

static void BM_AreaCentroid(benchmark::State& state) {
    std::vector<HexCoord> tiles = HexCoord::generateAreaCoords(static_cast<int32_t>(state.range(0)), HexCoord());
    // The ordered set is also built untimed; only the centroid call is measured.
    std::set<HexCoord> area(tiles.begin(), tiles.end());
    for (auto _ : state) benchmark::DoNotOptimize(HexGeometry::getAreaCentroid(area));
}
BENCHMARK(BM_AreaCentroid)->Arg(10);
