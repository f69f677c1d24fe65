// The pool of eight global path workers of a server world. A request names a
// creature, a start cell, a target cell, the creature's path configuration
// and a callback; a worker finds a waypoint a local path from the start
// reaches, a waypoint from which a local path reaches the target, and the
// route between them over the waypoint graph. The callback receives that list
// of waypoints (from the one near the target back to the one near the start;
// empty when there is no global path) on the main thread at the first
// TICK_EVENT after the search, never during the request. Dropping the
// returned handle cancels the request. Delivered results are reported to the
// global path profiler while it records.
//
// At the end of every server tick the world manager calls waitEmptyQueue,
// which waits until the latest request recorded 49 tick handlings ago has
// been searched: a global search may take about half a second of game time
// before it holds back the main loop. It holds the loop back by at most one
// tick's length per tick, though: a search can take seconds on a crowded
// graph or a loaded machine, and the loop keeps ticking meanwhile (the late
// request is awaited again by the following ticks, each for as long).
//
// The queue, workers, wait slots and delivery are PathWorkerPool's, with its
// threads and lock order; the workers only read the world and the waypoint
// graph. No lock of the pool is held while a worker searches, so the graph's
// own lock is never taken under one of the pool's.
#pragma once

#include "pathfinding/HexSuperPathFinder.h"
#include "pathfinding/PathWorkerPool.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class EventSubscription;
class HexWorld;

struct GlobalPathRequestDef {
    uint64_t id = 0; // the id of the request's handle
    uint64_t creature_id = 0;
    HexCoord start;
    HexCoord target;
    HexSuperPathFinder::PathFindConfig config; // copied at request time
};

struct GlobalPathResultDef {
    uint64_t id = 0;
    std::vector<HexCoord> waypoints; // empty when there is no global path
    uint64_t creature_id = 0;
    HexCoord start;
    HexCoord target;
    double search_time = 0.0; // seconds
};

using GlobalPathCallbackFunction = std::function<void(std::vector<HexCoord> waypoints)>;

inline constexpr std::size_t GLOBAL_PATH_WAIT_SLOTS = 50;

class HexGlobalPathThreader : public PathWorkerPool<GlobalPathRequestDef, GlobalPathResultDef,
                                                    GlobalPathCallbackFunction, GLOBAL_PATH_WAIT_SLOTS> {
public:
    using GlobalPathCallback = GlobalPathCallbackFunction;
    using PathRequestDef = GlobalPathRequestDef;
    using PathResultDef = GlobalPathResultDef;

    static constexpr int WORKER_COUNT = 8;
    static constexpr int WAIT_SLOTS = static_cast<int>(GLOBAL_PATH_WAIT_SLOTS);
    static constexpr int32_t FIRST_THREAD_ID = 300; // thread_id of worker 0
    // The longest a tick waits for a late search: one tick's length.
    static constexpr std::chrono::milliseconds WAIT_BUDGET{10};

    // Starts the workers and subscribes to TICK_EVENT.
    explicit HexGlobalPathThreader(HexWorld* world);
    virtual ~HexGlobalPathThreader();

    // Queues a search; the handle's id is the request id. Never waits.
    std::unique_ptr<EventSubscription> findGlobalPath(uint64_t creatureId, const HexCoord& start,
                                                      const HexCoord& target,
                                                      const HexSuperPathFinder::PathFindConfig& config,
                                                      GlobalPathCallback callback);
    // Blocks until the request recorded in the current wait slot is done, or
    // the pool stopped, or WAIT_BUDGET passed (the request is then awaited by
    // the next calls); the time blocked goes to the profiler while it records.
    void waitEmptyQueue();
    // Runs on a worker before each search it makes; set before the first
    // request. Lets a test hold the workers busy.
    void setSearchGate(std::function<void()> gate) { searchGate = std::move(gate); }

private:
    PathResultDef search(const PathRequestDef& request) const;
    // Reports the result to the profiler while it records, then calls back.
    void deliverResult(GlobalPathCallback& callback, PathResultDef& result) const;

    HexWorld* world; // not owned
    std::function<void()> searchGate;
};
