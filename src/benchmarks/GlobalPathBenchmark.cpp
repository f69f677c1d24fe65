#include "benchmarks/GlobalPathBenchmark.h"

#include "DurationLog.h"
#include "HexWorld.h"
#include "HexWorldManager.h"
#include "events/EventSubscription.h"
#include "pathfinding/HexGlobalPathFinder.h"
#include "pathfinding/HexGlobalPathFinderProfiler.h"
#include "pathfinding/HexGlobalPathThreader.h"
#include "random/HexRandom.h"
#include "terrain/HexTerrain.h"

#include <chrono>
#include <iostream>
#include <memory>
#include <vector>

namespace {
constexpr int REQUESTS_PER_TICK = 4;
constexpr uint64_t REQUESTING_CREATURES = 64;

HexSuperPathFinder::PathFindConfig walkerConfig() {
    HexSuperPathFinder::PathFindConfig config;
    config.path_type = HexSuperPathFinder::REACH;
    config.clearance_height = 2;
    config.step_height = 1;
    config.search_limit = 2000;
    config.stop_distance = 1;
    config.vertical_stop_distance = 1;
    config.keep_partial_result = false;
    config.opens_doors = true;
    config.uses_ladders = true;
    return config;
}

HexCoord randomWalkableTile(HexTerrain* terrain) {
    const HexCoord2d extent = terrain->getSize();
    const HexCoord2d column(HexRandom::getUniformInt(0, extent.q - 1), HexRandom::getUniformInt(0, extent.r - 1));
    const int height = terrain->findFirstWalkableHeightBelow(column, 62);
    return HexCoord(column.q, column.r, height < 0 ? 0 : height);
}
} // namespace

int runGlobalPathBenchmark(int argc, char** argv, uint32_t ticks, const std::string& worldName) {
    HexWorldManager manager;
    manager.initialize(argc, argv);
    const auto setUpBegan = std::chrono::steady_clock::now();
    manager.initializeWorld(666, 250, FLAT_TERRAIN, true, false, worldName, "", 0, 0, "player");
    // The waypoints are generated during the set-up; linking starts at its end.
    const auto linkingBegan = std::chrono::steady_clock::now();
    const double setUpSeconds = std::chrono::duration<double>(linkingBegan - setUpBegan).count();
    HexWorld* world = manager.getWorld();
    HexGlobalPathFinder* finder = world->getGlobalPathFinder();
    std::cout << "GlobalPath benchmark on a flat world of size 250 (generated terrain and creature movers are not "
                 "available yet: "
              << REQUESTS_PER_TICK << " requests per tick between random walkable tiles), " << ticks << " ticks, "
              << finder->getWaypointList().size() << " waypoints\n"
              << std::flush;

    HexGlobalPathFinderProfiler* profiler = world->getGlobalPathFinderProfiler();
    profiler->setProfileDuration(ticks);
    profiler->start();

    HexRandom::seed(666);
    HexTerrain* terrain = world->getTerrain();
    HexGlobalPathThreader* pool = world->getGlobalPathThreader();
    const HexSuperPathFinder::PathFindConfig config = walkerConfig();
    std::vector<std::unique_ptr<EventSubscription>> requests;
    uint64_t delivered = 0;
    uint64_t found = 0;
    double linkingSeconds = -1.0;

    DurationLog durations;
    for (uint32_t i = 0; i <= ticks; ++i) {
        for (int k = 0; k < REQUESTS_PER_TICK; ++k) {
            const uint64_t creature = 1 + (i * REQUESTS_PER_TICK + static_cast<uint64_t>(k)) % REQUESTING_CREATURES;
            const HexCoord start = randomWalkableTile(terrain);
            const HexCoord target = randomWalkableTile(terrain);
            requests.push_back(pool->findGlobalPath(creature, start, target, config,
                                                    [&delivered, &found](std::vector<HexCoord> waypoints) {
                                                        ++delivered;
                                                        found += waypoints.empty() ? 0 : 1;
                                                    }));
        }
        manager.tick();
        manager.waitForNextTick();
        if (linkingSeconds < 0.0 && finder->isInitialized()) {
            linkingSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - linkingBegan).count();
        }
    }
    durations.addTimePoint();
    durations.print("GlobalPath benchmark time: ");

    const GlobalPathProfileData data = profiler->getProfileData();
    std::cout << "Total global path time: " << data.total_time << "\n";
    std::cout << "Blocked global path time: " << data.blocked_time << "\n";
    std::cout << "World set-up with waypoint generation: " << setUpSeconds << " s\n";
    std::cout << "Global paths delivered: " << delivered << " with a route: " << found << "\n";
    if (linkingSeconds >= 0.0) {
        std::cout << "First linking pass: " << linkingSeconds << " s\n";
    } else {
        std::cout << "The first linking pass had not ended\n";
    }
    std::cout << std::flush;
    requests.clear();
    manager.terminate();
    return 0;
}
