// The pool of four local path workers of a server world. A requester hands it
// two cells, a path configuration and a callback; a worker runs the local
// search and the path reaches the callback on the main thread at the first
// TICK_EVENT after the search finished, never during the request. The request
// lives as long as the returned handle: dropping the handle cancels it (before
// a worker took it, nothing is searched; later, the result is discarded).
//
// At the end of every server tick the world manager calls waitForTick, which
// waits until the latest request recorded two tick handlings ago has been
// searched, so a request made in tick T is searched by the end of tick T + 1
// or T + 2 and delivered at the tick after. It holds the loop back by at most
// one tick's length per tick, though: on a loaded machine a search can take
// far longer, and the loop keeps ticking meanwhile (the late request is
// awaited again by the following ticks, each for as long, and its result is
// delivered at the tick after it ends). waitEmptyQueue waits without a bound.
//
// The queue, workers, wait slots and delivery are PathWorkerPool's, with its
// threads and lock order; the workers only read the world.
#pragma once

#include "pathfinding/HexSuperPathFinder.h"
#include "pathfinding/PathWorkerPool.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

class EventSubscription;
class HexWorld;

struct LocalPathRequestDef {
    uint64_t id = 0; // the id of the request's handle
    HexCoord start;
    HexCoord target;
    HexSuperPathFinder::PathFindConfig config; // copied at request time
};

struct LocalPathResultDef {
    uint64_t id = 0;
    HexSuperPathFinder::PathSteps steps; // empty when there is no path
    HexSuperPathFinder::PathDiagnostics diagnostics;
};

using LocalPathCallback =
    std::function<void(HexSuperPathFinder::PathSteps steps, const HexSuperPathFinder::PathDiagnostics& diagnostics)>;

class HexPathThreader : public PathWorkerPool<LocalPathRequestDef, LocalPathResultDef, LocalPathCallback, 3> {
public:
    using PathCallback = LocalPathCallback;
    using PathRequestDef = LocalPathRequestDef;
    using PathResultDef = LocalPathResultDef;

    static constexpr int WORKER_COUNT = 4;
    static constexpr int32_t FIRST_THREAD_ID = 100; // thread_id of worker 0
    // The longest a tick waits for a late search: one tick's length.
    static constexpr std::chrono::milliseconds WAIT_BUDGET{10};

    // Starts the workers and subscribes to TICK_EVENT.
    explicit HexPathThreader(HexWorld* world);
    virtual ~HexPathThreader();

    // Queues a search; the handle's id is the request id. Never waits.
    std::unique_ptr<EventSubscription> findPath(const HexCoord& start, const HexCoord& target,
                                                const HexSuperPathFinder::PathFindConfig& config,
                                                PathCallback callback);
    // Blocks until the request recorded in the current wait slot is done, or the pool stopped.
    void waitEmptyQueue() { waitForCurrentSlot(); }
    // The same for at most WAIT_BUDGET: a request not searched by then is
    // awaited by the next calls. True when nothing was left pending.
    bool waitForTick() { return waitForCurrentSlotFor(WAIT_BUDGET); }
    // Runs on a worker before each search it makes; set before the first
    // request. Lets a test hold the workers busy.
    void setSearchGate(std::function<void()> gate) { searchGate = std::move(gate); }

private:
    PathResultDef search(const PathRequestDef& request) const;

    HexWorld* world; // not owned
    std::function<void()> searchGate;
};
