#include "pathfinding/HexGlobalPathThreader.h"

#include "HexWorld.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "pathfinding/HexGlobalPathFinder.h"
#include "pathfinding/HexGlobalPathFinderProfiler.h"

#include <chrono>
#include <exception>
#include <string>

namespace {
std::string label(int line) { return "HexGlobalPathThreader:" + std::to_string(line); }

double secondsSince(std::chrono::steady_clock::time_point begin) {
    const auto nanoseconds =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - begin).count();
    return static_cast<double>(nanoseconds) * 0.000000001;
}
} // namespace

HexGlobalPathThreader::HexGlobalPathThreader(HexWorld* world)
    : world(world), lifetime(std::make_shared<HexGlobalPathThreader*>(this)) {
    for (int i = 0; i < WORKER_COUNT; ++i) {
        workers.emplace_back([this, i] { pathThread(i); });
    }
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::TICK_EVENT, [this](HexEvent* event) { processTickEvent(event); }, label(__LINE__)));
}

HexGlobalPathThreader::~HexGlobalPathThreader() {
    lifetime.reset();
    stop();
    subscriptions.clear();
}

std::unique_ptr<EventSubscription> HexGlobalPathThreader::findGlobalPath(
    uint64_t creatureId, const HexCoord& start, const HexCoord& target,
    const HexSuperPathFinder::PathFindConfig& config, GlobalPathCallback callback) {
    auto handle =
        std::make_unique<EventSubscription>([pool = std::weak_ptr<HexGlobalPathThreader*>(lifetime)](uint64_t id) {
            if (auto alive = pool.lock()) {
                (*alive)->unsubscribeToFindPath(id);
            }
        });
    const uint64_t id = handle->getId();
    // The queue lock is held until the callback and the wait slot are in place,
    // so no worker can take the request before.
    std::lock_guard<std::mutex> queueLock(queueMutex);
    requestQueue.push(PathRequestDef{id, creatureId, start, target, config});
    requestAvailable.notify_one();
    std::lock_guard<std::mutex> callbackLock(callbackMutex);
    callbacks[id] = std::make_shared<GlobalPathCallback>(std::move(callback));
    std::unique_lock<std::shared_mutex> slotLock(slotMutex);
    waitSlots[static_cast<std::size_t>((currentSlot + WAIT_SLOTS - 1) % WAIT_SLOTS)] = id;
    return handle;
}

void HexGlobalPathThreader::unsubscribeToFindPath(uint64_t id) {
    std::lock_guard<std::mutex> lock(callbackMutex);
    callbacks.erase(id);
}

void HexGlobalPathThreader::waitEmptyQueue() {
    const auto begin = std::chrono::steady_clock::now();
    {
        std::unique_lock<std::mutex> queueLock(queueMutex);
        while (true) {
            {
                std::shared_lock<std::shared_mutex> slotLock(slotMutex);
                if (waitSlots[static_cast<std::size_t>(currentSlot)] == 0 || !running) {
                    break;
                }
            }
            progress.wait(queueLock);
        }
    }
    HexGlobalPathFinderProfiler* profiler = world->getGlobalPathFinderProfiler();
    if (profiler != nullptr && profiler->isRunning()) {
        profiler->reportBlockedTime(secondsSince(begin));
    }
}

void HexGlobalPathThreader::stop() {
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        running = false;
        requestAvailable.notify_all();
        progress.notify_all();
    }
    for (std::thread& worker : workers) {
        if (worker.joinable()) {
            worker.join();
        }
    }
    workers.clear();
}

void HexGlobalPathThreader::processTickEvent(HexEvent* event) {
    HexGlobalPathFinderProfiler* profiler = world->getGlobalPathFinderProfiler();
    std::unique_lock<std::mutex> resultLock(resultMutex);
    std::unique_lock<std::mutex> callbackLock(callbackMutex);
    while (!resultQueue.empty()) {
        PathResultDef result = std::move(resultQueue.front());
        resultQueue.pop();
        auto found = callbacks.find(result.id);
        if (found == callbacks.end()) {
            continue; // the handle was dropped while the search ran
        }
        // The callable stays alive while it runs, even if it drops its own handle.
        std::shared_ptr<GlobalPathCallback> callback = found->second;
        callbackLock.unlock();
        resultLock.unlock();
        if (profiler != nullptr && profiler->isRunning()) {
            profiler->reportPathResult(result);
        }
        try {
            (*callback)(std::move(result.waypoints));
        } catch (const std::exception& error) {
            EventHandler::reportSubscriberError("HexGlobalPathThreader", "processTickEvent", __LINE__, event,
                                                label(__LINE__), error.what());
        } catch (...) {
            EventHandler::reportSubscriberError("HexGlobalPathThreader", "processTickEvent", __LINE__, event,
                                                label(__LINE__), "unknown error");
        }
        resultLock.lock();
        callbackLock.lock();
    }
    std::unique_lock<std::shared_mutex> slotLock(slotMutex);
    currentSlot = (currentSlot + 1) % WAIT_SLOTS;
    if (waitSlots[static_cast<std::size_t>(currentSlot)] == 0) {
        progress.notify_all();
    }
}

HexGlobalPathThreader::PathRequestDef HexGlobalPathThreader::getPathRequestFromQueue() {
    std::unique_lock<std::mutex> lock(queueMutex);
    while (requestQueue.empty() && running) {
        progress.notify_all();
        requestAvailable.wait(lock);
    }
    if (!running) {
        return {};
    }
    PathRequestDef request = std::move(requestQueue.front());
    requestQueue.pop();
    return request;
}

HexGlobalPathThreader::PathResultDef HexGlobalPathThreader::search(const PathRequestDef& request) const {
    const auto begin = std::chrono::steady_clock::now();
    PathResultDef result;
    result.id = request.id;
    result.creature_id = request.creature_id;
    result.start = request.start;
    result.target = request.target;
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

void HexGlobalPathThreader::pathThread(int index) {
    thread_id = FIRST_THREAD_ID + index;
    while (running) {
        PathRequestDef request = getPathRequestFromQueue();
        if (!running) {
            break;
        }
        bool live = false;
        {
            std::lock_guard<std::mutex> lock(callbackMutex);
            live = callbacks.count(request.id) != 0;
        }
        if (live) {
            PathResultDef result = search(request);
            std::lock_guard<std::mutex> lock(resultMutex);
            resultQueue.push(std::move(result));
        }
        // Clearing a slot must wake a waiter that is about to wait: the waiter
        // checks the slot under the queue lock, so take it around the notify.
        bool cleared = false;
        {
            std::unique_lock<std::shared_mutex> slotLock(slotMutex);
            for (uint64_t& slot : waitSlots) {
                if (slot == request.id) {
                    slot = 0;
                    cleared = true;
                }
            }
        }
        if (cleared) {
            std::lock_guard<std::mutex> lock(queueMutex);
            progress.notify_all();
        }
    }
}
