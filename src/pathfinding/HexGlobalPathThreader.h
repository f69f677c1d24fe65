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
// before it holds back the main loop.
//
// Threads: findGlobalPath, processTickEvent, waitEmptyQueue, stop and the
// handles' destruction run on the main thread; the workers only read the
// world and the waypoint graph and never post events. Lock order: queue,
// callback, slot (requests); result, callback, slot (delivery); queue, slot
// (the wait). No lock of the pool is held while a worker searches, so the
// graph's own lock is never taken under one of the pool's. Callbacks run with
// no lock of the pool held.
#pragma once

#include "pathfinding/HexSuperPathFinder.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <queue>
#include <shared_mutex>
#include <thread>
#include <vector>

class EventSubscription;
class HexEvent;
class HexWorld;

class HexGlobalPathThreader {
public:
    using GlobalPathCallback = std::function<void(std::vector<HexCoord> waypoints)>;

    struct PathRequestDef {
        uint64_t id = 0; // the id of the request's handle
        uint64_t creature_id = 0;
        HexCoord start;
        HexCoord target;
        HexSuperPathFinder::PathFindConfig config; // copied at request time
    };

    struct PathResultDef {
        uint64_t id = 0;
        std::vector<HexCoord> waypoints; // empty when there is no global path
        uint64_t creature_id = 0;
        HexCoord start;
        HexCoord target;
        double search_time = 0.0; // seconds
    };

    static constexpr int WORKER_COUNT = 8;
    static constexpr int WAIT_SLOTS = 50;
    static constexpr int32_t FIRST_THREAD_ID = 300; // thread_id of worker 0

    // Starts the workers and subscribes to TICK_EVENT.
    explicit HexGlobalPathThreader(HexWorld* world);
    virtual ~HexGlobalPathThreader();
    HexGlobalPathThreader(const HexGlobalPathThreader&) = delete;
    HexGlobalPathThreader& operator=(const HexGlobalPathThreader&) = delete;

    // Queues a search; the handle's id is the request id. Never waits.
    std::unique_ptr<EventSubscription> findGlobalPath(uint64_t creatureId, const HexCoord& start,
                                                      const HexCoord& target,
                                                      const HexSuperPathFinder::PathFindConfig& config,
                                                      GlobalPathCallback callback);
    // The handles' unsubscribe function: forgets the request's callback.
    void unsubscribeToFindPath(uint64_t id);
    // Blocks until the request recorded in the current wait slot is done, or the pool stopped.
    void waitEmptyQueue();
    // Ends the workers after their running search; queued requests are dropped. Idempotent.
    void stop();
    // Delivers finished results and advances the wait slot.
    void processTickEvent(HexEvent* event);

private:
    void pathThread(int index);
    // Blocks for the next request; a request with id 0 once the pool stopped.
    PathRequestDef getPathRequestFromQueue();
    PathResultDef search(const PathRequestDef& request) const;

    HexWorld* world; // not owned
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
    // Handles hold a weak copy: a handle dropped after the pool is gone does nothing.
    std::shared_ptr<HexGlobalPathThreader*> lifetime;
    std::vector<std::thread> workers;
    std::atomic<bool> running{true};

    std::mutex queueMutex; // guards requestQueue and the waits
    std::condition_variable requestAvailable;
    std::condition_variable progress;
    std::queue<PathRequestDef> requestQueue;

    std::shared_mutex slotMutex; // guards currentSlot and waitSlots
    int currentSlot = 0;
    std::array<uint64_t, WAIT_SLOTS> waitSlots{}; // latest request recorded per slot; 0 none pending

    std::mutex resultMutex; // guards resultQueue
    std::queue<PathResultDef> resultQueue;

    std::mutex callbackMutex; // guards callbacks
    std::map<uint64_t, std::shared_ptr<GlobalPathCallback>> callbacks; // live requests by id
};
