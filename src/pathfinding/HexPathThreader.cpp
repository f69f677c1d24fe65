#include "pathfinding/HexPathThreader.h"

#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"

#include <exception>
#include <string>

namespace {
std::string label(int line) { return "HexPathThreader:" + std::to_string(line); }
} // namespace

HexPathThreader::HexPathThreader(HexWorld* world)
    : world(world), lifetime(std::make_shared<HexPathThreader*>(this)) {
    for (int i = 0; i < WORKER_COUNT; ++i) {
        workers.emplace_back([this, i] { pathThread(i); });
    }
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::TICK_EVENT, [this](HexEvent* event) { processTickEvent(event); }, label(__LINE__)));
}

HexPathThreader::~HexPathThreader() {
    lifetime.reset();
    stop();
    subscriptions.clear();
}

std::unique_ptr<EventSubscription> HexPathThreader::findPath(const HexCoord& start, const HexCoord& target,
                                                             const HexSuperPathFinder::PathFindConfig& config,
                                                             PathCallback callback) {
    auto handle = std::make_unique<EventSubscription>([pool = std::weak_ptr<HexPathThreader*>(lifetime)](uint64_t id) {
        if (auto alive = pool.lock()) {
            (*alive)->unsubscribeToFindPath(id);
        }
    });
    const uint64_t id = handle->getId();
    // The queue lock is held until the callback and the wait slot are in place,
    // so no worker can take the request before.
    std::lock_guard<std::mutex> queueLock(queueMutex);
    requestQueue.push(PathRequestDef{id, start, target, config});
    requestAvailable.notify_one();
    std::lock_guard<std::mutex> callbackLock(callbackMutex);
    callbacks[id] = std::make_shared<PathCallback>(std::move(callback));
    std::unique_lock<std::shared_mutex> slotLock(slotMutex);
    waitSlots[static_cast<std::size_t>((currentSlot + 2) % 3)] = id;
    return handle;
}

void HexPathThreader::unsubscribeToFindPath(uint64_t id) {
    std::lock_guard<std::mutex> lock(callbackMutex);
    callbacks.erase(id);
}

void HexPathThreader::waitEmptyQueue() {
    std::unique_lock<std::mutex> queueLock(queueMutex);
    while (true) {
        {
            std::shared_lock<std::shared_mutex> slotLock(slotMutex);
            if (waitSlots[static_cast<std::size_t>(currentSlot)] == 0 || !running) {
                return;
            }
        }
        progress.wait(queueLock);
    }
}

void HexPathThreader::stop() {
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

void HexPathThreader::processTickEvent(HexEvent* event) {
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
        std::shared_ptr<PathCallback> callback = found->second;
        callbackLock.unlock();
        resultLock.unlock();
        try {
            (*callback)(std::move(result.steps), result.diagnostics);
        } catch (const std::exception& error) {
            EventHandler::reportSubscriberError("HexPathThreader", "processTickEvent", __LINE__, event,
                                                label(__LINE__), error.what());
        } catch (...) {
            EventHandler::reportSubscriberError("HexPathThreader", "processTickEvent", __LINE__, event,
                                                label(__LINE__), "unknown error");
        }
        resultLock.lock();
        callbackLock.lock();
    }
    std::unique_lock<std::shared_mutex> slotLock(slotMutex);
    currentSlot = (currentSlot + 1) % 3;
    if (waitSlots[static_cast<std::size_t>(currentSlot)] == 0) {
        progress.notify_all();
    }
}

HexPathThreader::PathRequestDef HexPathThreader::getPathRequestFromQueue() {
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

void HexPathThreader::pathThread(int index) {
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
            PathResultDef result;
            result.id = request.id;
            result.steps =
                HexSuperPathFinder::findPath(world, request.start, request.target, request.config, &result.diagnostics);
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
