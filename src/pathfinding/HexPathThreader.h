// The pool of four local path workers of a server world. A requester hands it
// two cells, a path configuration and a callback; a worker runs the local
// search and the path reaches the callback on the main thread at the first
// TICK_EVENT after the search finished, never during the request. The request
// lives as long as the returned handle: dropping the handle cancels it (before
// a worker took it, nothing is searched; later, the result is discarded).
//
// At the end of every server tick the world manager calls waitEmptyQueue,
// which waits until the latest request recorded two tick handlings ago has
// been searched, so a request made in tick T is searched by the end of tick
// T + 1 or T + 2 and delivered at the tick after.
//
// Threads: findPath, processTickEvent, waitEmptyQueue, stop and the handles'
// destruction run on the main thread; the workers only read the world and
// never post events. Lock order: queue, callback, slot (requests); result,
// callback, slot (delivery); queue, slot (the wait). Callbacks run with no
// lock of the pool held and may request paths and drop handles.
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

class HexPathThreader {
public:
    using PathCallback =
        std::function<void(HexSuperPathFinder::PathSteps steps, const HexSuperPathFinder::PathDiagnostics& diagnostics)>;

    struct PathRequestDef {
        uint64_t id = 0; // the id of the request's handle
        HexCoord start;
        HexCoord target;
        HexSuperPathFinder::PathFindConfig config; // copied at request time
    };

    struct PathResultDef {
        uint64_t id = 0;
        HexSuperPathFinder::PathSteps steps; // empty when there is no path
        HexSuperPathFinder::PathDiagnostics diagnostics;
    };

    static constexpr int WORKER_COUNT = 4;
    static constexpr int32_t FIRST_THREAD_ID = 100; // thread_id of worker 0

    // Starts the workers and subscribes to TICK_EVENT.
    explicit HexPathThreader(HexWorld* world);
    virtual ~HexPathThreader();
    HexPathThreader(const HexPathThreader&) = delete;
    HexPathThreader& operator=(const HexPathThreader&) = delete;

    // Queues a search; the handle's id is the request id. Never waits.
    std::unique_ptr<EventSubscription> findPath(const HexCoord& start, const HexCoord& target,
                                                const HexSuperPathFinder::PathFindConfig& config,
                                                PathCallback callback);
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

    HexWorld* world; // not owned
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
    // Handles hold a weak copy: a handle dropped after the pool is gone does nothing.
    std::shared_ptr<HexPathThreader*> lifetime;
    std::vector<std::thread> workers;
    std::atomic<bool> running{true};

    std::mutex queueMutex; // guards requestQueue and the waits
    std::condition_variable requestAvailable;
    std::condition_variable progress;
    std::queue<PathRequestDef> requestQueue;

    std::shared_mutex slotMutex; // guards currentSlot and waitSlots
    int currentSlot = 0;
    std::array<uint64_t, 3> waitSlots{}; // latest request recorded per slot; 0 none pending

    std::mutex resultMutex; // guards resultQueue
    std::queue<PathResultDef> resultQueue;

    std::mutex callbackMutex; // guards callbacks
    std::map<uint64_t, std::shared_ptr<PathCallback>> callbacks; // live requests by id
};
