/*
 * Answers global path requests on worker threads and hands the waypoints back by callback.
 * findGlobalPath packs its arguments into a request and queues it; a worker passes that to search,
 * which asks the world's path finder for the route and times the work; the pool then gives the
 * result to deliverResult. The profiler is fetched from the world anew for each use, so recording
 * may start or stop between requests.
 */
#include "pathfinding/HexGlobalPathThreader.h"

#include "HexWorld.h"
#include "pathfinding/HexGlobalPathFinder.h"
#include "pathfinding/HexGlobalPathFinderProfiler.h"

#include <chrono>
#include <utility>

namespace {
// The steady clock never runs backwards, so the span cannot be negative; 1,500,000 ns gives
// 0.0015.
double secondsSince(std::chrono::steady_clock::time_point begin) {
    const auto nanoseconds =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - begin).count();
    return static_cast<double>(nanoseconds) * 0.000000001;
}
} // namespace

HexGlobalPathThreader::HexGlobalPathThreader(HexWorld* world)
    : PathWorkerPool(
          "HexGlobalPathThreader", WORKER_COUNT, FIRST_THREAD_ID,
          [this](const PathRequestDef& request) { return search(request); },
          [this](GlobalPathCallback& callback, PathResultDef& result) { deliverResult(callback, result); }),
      world(world) {}

// The workers may be searching this world: they end before it is forgotten.
HexGlobalPathThreader::~HexGlobalPathThreader() { shutDown(); }

std::unique_ptr<EventSubscription> HexGlobalPathThreader::findGlobalPath(
    uint64_t creatureId, const HexCoord& start, const HexCoord& target,
    const HexSuperPathFinder::PathFindConfig& config, GlobalPathCallback callback) {
    // The 0 only fills the id's place: the request's id is that of the handle enqueue returns.
    return enqueue(PathRequestDef{0, creatureId, start, target, config}, std::move(callback));
}

void HexGlobalPathThreader::waitEmptyQueue() {
    const auto begin = std::chrono::steady_clock::now();
    waitForCurrentSlotFor(WAIT_BUDGET);
    HexGlobalPathFinderProfiler* profiler = world->getGlobalPathFinderProfiler();
    if (profiler != nullptr && profiler->isRunning()) {
        profiler->reportBlockedTime(secondsSince(begin));
    }
}

void HexGlobalPathThreader::deliverResult(GlobalPathCallback& callback, PathResultDef& result) const {
    HexGlobalPathFinderProfiler* profiler = world->getGlobalPathFinderProfiler();
    if (profiler != nullptr && profiler->isRunning()) {
        // Has to precede the callback, which takes the waypoints out of the result.
        profiler->reportPathResult(result);
    }
    callback(std::move(result.waypoints));
}

HexGlobalPathThreader::PathResultDef HexGlobalPathThreader::search(const PathRequestDef& request) const {
    if (searchGate) {
        searchGate();
    }
    // Started after the gate, so time a worker is held there does not count as search time.
    const auto begin = std::chrono::steady_clock::now();
    PathResultDef result;
    result.id = request.id;
    result.creature_id = request.creature_id;
    result.start = request.start;
    result.target = request.target;
    // Without a finder, or with either end lacking a waypoint, the list stays empty and the result
    // still carries its ids and time.
    if (const HexGlobalPathFinder* finder = world->getGlobalPathFinder()) {
        // Both ends are looked for even when the first has none. A stop ends
        // the candidate searches early, so that shutdown waits for one local
        // search at most, not for a whole neighbourhood of them.
        const std::optional<HexCoord> first = finder->findPathToWaypoint(request.start, request.config, &running);
        const std::optional<HexCoord> last = finder->findPathFromWaypoint(request.target, request.config, &running);
        if (first && last) {
            result.waypoints = finder->findWaypointPath(*first, *last, request.config.uses_ropes);
        }
    }
    result.search_time = secondsSince(begin);
    return result;
}
