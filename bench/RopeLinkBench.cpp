// Republishing the rope links after a tile change, on a flat size-250 world
// whose every third column is a pillar three levels high, so that nearly
// every grass cell is an anchor with ropes up to a pillar (the shape of a
// world whose natural ground anchors ropes at every cliff). The manager
// republishes only the cells whose links changed and shares the rest of the
// snapshot; the plain twin is what each change cost when the whole map was
// copied: the map built afresh from every stored link.
#include "HexWorld.h"
#include "events/EventHandler.h"
#include "terrain/HexRopeManager.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTileLibrary.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int SIZE = 250;

struct RopeWorld {
    std::unique_ptr<HexWorld> world;
    HexRopeManager* ropes = nullptr;
    uint64_t stone = 0;
    uint64_t air = 0;
};

RopeWorld& ropeWorld() {
    static RopeWorld built = [] {
        loadShippedTileTypes();
        EventHandler::getInstance()->reset();
        EventHandler::getInstance()->initialize();
        RopeWorld w;
        w.world = std::make_unique<HexWorld>(SIZE, true, "rope_bench", 0, nullptr);
        w.world->initializeWithoutEvents(FLAT_TERRAIN);
        w.stone = HexTileLibrary::getInstance()->getTileId("stone");
        w.air = HexTileLibrary::getInstance()->getTileId("air");
        HexTerrain* terrain = w.world->getTerrain();
        for (int q = 0; q < SIZE; ++q) {
            for (int r = 0; r < SIZE; ++r) {
                if ((q + 2 * r) % 3 == 0) {
                    for (int z = 2; z <= 4; ++z) terrain->setTile(HexCoord(q, r, z), w.stone);
                }
            }
        }
        EventHandler::getInstance()->processEvents();
        w.ropes = w.world->getRopeManager();
        w.ropes->initialize();
        // Its path workers read the world: it ends before the libraries do.
        BenchRun::atEnd([] { built.world.reset(); });
        return w;
    }();
    return built;
}

// One tile change in the middle of the world and back: two republications.
void BM_RopeTileChange(benchmark::State& state) {
    RopeWorld& w = ropeWorld();
    HexTerrain* terrain = w.world->getTerrain();
    const HexCoord cell(SIZE / 2, SIZE / 2 + 1, 5); // on top of a pillar
    for (auto _ : state) {
        terrain->setTile(cell, w.stone);
        EventHandler::getInstance()->processEvents();
        terrain->setTile(cell, w.air);
        EventHandler::getInstance()->processEvents();
    }
    state.counters["rope_starts"] = static_cast<double>(w.ropes->getRopeLinks()->size());
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_RopeTileChange)->Unit(benchmark::kMicrosecond);

// The twin: the whole map built from the stored links, twice per iteration.
void BM_RopeWholeMapCopy(benchmark::State& state) {
    RopeWorld& w = ropeWorld();
    for (auto _ : state) {
        for (int i = 0; i < 2; ++i) {
            HexRopeManager::RopeLinks links;
            for (const auto& [anchor, anchorLinks] : w.ropes->getAnchorLinks()) {
                for (const HexRopeManager::RopeLink& link : anchorLinks) links[link.from].push_back(link.to);
            }
            auto snapshot = std::make_shared<const HexRopeManager::RopeLinks>(std::move(links));
            benchmark::DoNotOptimize(snapshot.get());
        }
    }
    state.counters["rope_starts"] = static_cast<double>(w.ropes->getRopeLinks()->size());
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_RopeWholeMapCopy)->Unit(benchmark::kMicrosecond);

} // namespace
