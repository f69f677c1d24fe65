/*
 * Measures how much time global path searches take while a generated world runs at its normal
 * pace. The set-up and the first linking pass of the path finder are timed apart from the ticks,
 * and the profiler collects the searches of each creature while the loop runs. The profiler has to
 * be given its duration and started before the first tick.
 */
#include "benchmarks/GlobalPathBenchmark.h"

#include "DurationLog.h"
#include "HexTerrainType.h"
#include "HexWorld.h"
#include "HexWorldManager.h"
#include "pathfinding/HexGlobalPathFinder.h"
#include "pathfinding/HexGlobalPathFinderProfiler.h"

#include <chrono>
#include <iostream>

int runGlobalPathBenchmark(int argc, char** argv, uint32_t ticks, const std::string& worldName) {
    HexWorldManager manager;
    manager.initialize(argc, argv);
    const auto setUpBegan = std::chrono::steady_clock::now();
    manager.initializeWorld(666, 250, GENERATED_TERRAIN, true, false, worldName, "", 0, 0, "player");
    // The waypoints are generated during the set-up; linking starts at its end.
    const auto linkingBegan = std::chrono::steady_clock::now();
    const double setUpSeconds = std::chrono::duration<double>(linkingBegan - setUpBegan).count();
    HexWorld* world = manager.getWorld();
    HexGlobalPathFinder* finder = world->getGlobalPathFinder();
    std::cout << "GlobalPath benchmark on a generated world of size 250, " << ticks << " ticks, "
              << world->getAllCreatures().size() << " creatures, " << finder->getWaypointList().size()
              << " waypoints\n"
              << std::flush;

    HexGlobalPathFinderProfiler* profiler = world->getGlobalPathFinderProfiler();
    profiler->setProfileDuration(ticks);
    profiler->start();

    // Negative means that the linking pass has not been seen to end.
    double linkingSeconds = -1.0;
    DurationLog durations;
    for (uint32_t i = 0; i <= ticks; ++i) {
        manager.tick();
        // The wait is part of the loop, so the duration log below covers idle time as well as
        // work.
        manager.waitForNextTick();
        // Looked at once a tick and recorded the first time, so the result is rounded up to the
        // end of a tick, waiting included.
        if (linkingSeconds < 0.0 && finder->isInitialized()) {
            linkingSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - linkingBegan).count();
        }
    }
    durations.addTimePoint();
    durations.print("GlobalPath benchmark time: ");

    const GlobalPathProfileData data = profiler->getProfileData();
    std::cout << "Total global path time: " << data.total_time << "\n";
    std::cout << "Blocked global path time: " << data.blocked_time << "\n";
    long paths = 0;
    for (const auto& [creature, record] : data.creature_records) {
        // The profiler keeps one record per creature; their sum is the number for the whole run.
        paths += record.num_paths;
    }
    std::cout << "World set-up with waypoint generation: " << setUpSeconds << " s\n";
    std::cout << "Global paths searched: " << paths << " for " << data.creature_records.size() << " creatures\n";
    if (linkingSeconds >= 0.0) {
        std::cout << "First linking pass: " << linkingSeconds << " s\n";
    } else {
        std::cout << "The first linking pass had not ended\n";
    }
    std::cout << std::flush;
    manager.terminate();
    return 0;
}
