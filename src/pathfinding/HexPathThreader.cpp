/*
 * Runs single local path searches on worker threads: findPath queues a request, a worker turns it
 * into a result through search, and the pool's delivery step moves the steps into the requester's
 * callback along with the diagnostics.
 */
#include "pathfinding/HexPathThreader.h"

#include <utility>

HexPathThreader::HexPathThreader(HexWorld* world)
    : PathWorkerPool(
          "HexPathThreader", WORKER_COUNT, FIRST_THREAD_ID,
          [this](const PathRequestDef& request) { return search(request); },
          [](PathCallback& callback, PathResultDef& result) { callback(std::move(result.steps), result.diagnostics); }),
      world(world) {}

// The workers may be searching this world: they end before it is forgotten.
HexPathThreader::~HexPathThreader() { shutDown(); }

std::unique_ptr<EventSubscription> HexPathThreader::findPath(const HexCoord& start, const HexCoord& target,
                                                             const HexSuperPathFinder::PathFindConfig& config,
                                                             PathCallback callback) {
    return enqueue(PathRequestDef{0, start, target, config}, std::move(callback));
}

HexPathThreader::PathResultDef HexPathThreader::search(const PathRequestDef& request) const {
    if (searchGate) {
        searchGate();
    }
    PathResultDef result;
    result.id = request.id;
    // The diagnostics are written straight into the result, so the callback can tell a search cut
    // off by its limit from one that ran out of cells, though both may leave the steps empty.
    result.steps =
        HexSuperPathFinder::findPath(world, request.start, request.target, request.config, &result.diagnostics);
    return result;
}
