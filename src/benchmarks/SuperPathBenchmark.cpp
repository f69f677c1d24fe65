/*
 * Times a batch of local path searches between random walkable tiles. The tiles are gathered
 * first, then the pairs are drawn from them, and the clock starts after that, so the time covers
 * the searches and the walk over the pairs. With fewer than two tiles it stops early, terminating
 * the manager on that way out too.
 */
#include "benchmarks/SuperPathBenchmark.h"

#include "Diagnostics.h"
#include "DurationLog.h"
#include "HexTerrainType.h"
#include "HexWorld.h"
#include "HexWorldManager.h"
#include "pathfinding/HexSuperPathFinder.h"
#include "random/HexRandom.h"
#include "terrain/HexTerrain.h"

#include <iostream>
#include <utility>
#include <vector>

namespace {
constexpr int FIRST_COLUMN = 65;
constexpr int LAST_COLUMN = 184;
constexpr std::size_t MAX_TILES = 4000;
} // namespace

int runSuperPathBenchmark(int argc, char** argv, uint32_t paths, const std::string& worldName) {
    HexWorldManager manager;
    manager.initialize(argc, argv);
    manager.initializeWorld(666, 250, GENERATED_TERRAIN, true, false, worldName, "", 0, 0, "player");
    std::cout << "SuperPath benchmark on a generated world of size 250, " << paths << " paths\n" << std::flush;
    // Seeded after the world is set up, so the pairs do not depend on how many numbers the
    // generation drew.
    HexRandom::seed(12345);
    HexWorld* world = manager.getWorld();
    HexTerrain* terrain = world->getTerrain();

    std::vector<HexCoord> tiles;
    // Both loops stop at the tile limit. If each column gave a tile, the 120 columns of each x
    // would reach 4000 during the 34th x, so the tiles need not cover the whole square.
    for (int x = FIRST_COLUMN; x <= LAST_COLUMN && tiles.size() < MAX_TILES; ++x) {
        for (int y = FIRST_COLUMN; y <= LAST_COLUMN && tiles.size() < MAX_TILES; ++y) {
            const int height = terrain->findFirstWalkableHeightBelow(HexCoord2d(x, y), 63);
            if (height > 0 && terrain->isTileWalkable(HexCoord(x, y, height))) {
                tiles.emplace_back(x, y, height);
            }
        }
    }
    DiagnosticLine("SuperPathBenchmark", "runSuperPathBenchmark", 61) << "walkable tiles found: " << tiles.size();
    if (tiles.size() < 2) {
        DiagnosticLine("SuperPathBenchmark", "runSuperPathBenchmark", 65) << "not enough walkable terrain to benchmark";
        manager.terminate();
        return 0;
    }

    // The last valid index, as the bounds of the draw are inclusive. Start and end are drawn
    // independently and may be the same tile.
    const auto last = static_cast<int32_t>(tiles.size()) - 1;
    std::vector<std::pair<HexCoord, HexCoord>> pairs;
    pairs.reserve(paths);
    for (uint32_t i = 0; i < paths; ++i) {
        const int32_t start = HexRandom::getUniformInt(0, last);
        const int32_t end = HexRandom::getUniformInt(0, last);
        pairs.emplace_back(tiles[static_cast<std::size_t>(start)], tiles[static_cast<std::size_t>(end)]);
    }

    // One configuration serves all the searches, so their times differ by the pairs alone.
    HexSuperPathFinder::PathFindConfig config;
    config.path_type = HexSuperPathFinder::REACH;
    config.move_profile_id = 0;
    config.path_cost_profile_id = 0;
    config.clearance_height = 2;
    config.step_height = 1;
    config.search_limit = 2000;
    config.stop_distance = 0;
    config.vertical_stop_distance = 0;
    config.keep_partial_result = false;
    config.opens_doors = true;
    config.closes_doors = true;
    config.moves_items = false;
    config.uses_ladders = true;
    config.uses_ropes = false;
    config.rope_step_height = 0;

    DurationLog durations;
    // Adding up the path lengths uses each result and gives a figure to compare between runs.
    uint64_t totalSteps = 0;
    for (const auto& [start, end] : pairs) {
        totalSteps += HexSuperPathFinder::findPath(world, start, end, config).size();
    }
    durations.addTimePoint();
    DiagnosticLine("SuperPathBenchmark", "runSuperPathBenchmark", 109)
        << "paths: " << pairs.size() << " total steps: " << totalSteps;
    durations.print("SuperPath benchmark time: ");
    manager.terminate();
    return 0;
}
