// The request queue, worker threads, wait slots and main-thread delivery that
// both path worker pools share (HexPathThreader for local searches,
// HexGlobalPathThreader for global routes); each pool supplies only its
// search, run by a worker, and its delivery, run on the main thread.
//
// A request lives as long as the returned handle: dropping the handle cancels
// it (before a worker took it, nothing is searched; later, the result is
// discarded). Results reach their callbacks at the first TICK_EVENT after the
// search, never during the request. Each request is recorded in the wait slot
// WaitSlots - 1 tick handlings ahead; waitForCurrentSlot blocks until the
// request recorded in the current slot has been searched, or the pool stopped.
// waitForCurrentSlotFor blocks for a bounded time only: a request not searched
// by then stays awaited, by the next waits, until it is.
//
// Threads: requests, tick handling, the waits, stop and the handles'
// destruction run on the main thread; the workers only run the search and
// never post events. Lock order: queue, callback, slot (requests); result,
// callback, slot (delivery); queue, slot (the wait). No lock of the pool is
// held while a worker searches or while a callback runs, so callbacks may
// request paths and drop handles.
#pragma once

#include "BriefLock.h"
#include "events/EventSubscription.h"
#include "events/SubscriptionLabel.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <queue>
#include <shared_mutex>
#include <source_location>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class HexEvent;

namespace path_worker_pool {

// The pool's TICK_EVENT subscription.
std::unique_ptr<EventSubscription> subscribeToTicks(std::function<void(HexEvent*)> handler, std::string label);
// The "Error. " diagnostic of a callback that threw, as for any subscriber.
void reportCallbackError(const char* owner, HexEvent* event, const std::string& label, const char* what);
// The worker's thread id for diagnostics.
void setThreadId(int32_t id);

} // namespace path_worker_pool

// Request and Result carry the request's id in a field `id`.
template <typename Request, typename Result, typename Callback, std::size_t WaitSlots>
class PathWorkerPool {
public:
    PathWorkerPool(const PathWorkerPool&) = delete;
    PathWorkerPool& operator=(const PathWorkerPool&) = delete;

    // The handles' unsubscribe function: forgets the request's callback.
    void unsubscribeToFindPath(uint64_t id) {
        auto lock = brief_lock::lock(callbackMutex);
        callbacks.erase(id);
    }

    // Ends the workers after their running search; queued requests are dropped. Idempotent.
    void stop() {
        {
            std::lock_guard<std::mutex> lock(queueMutex);
            running = false;
            for (WorkerWake& wake : wakes) {
                wake.signal.notify_all();
            }
            progress.notify_all();
        }
        for (std::thread& worker : workers) {
            if (worker.joinable()) {
                worker.join();
            }
        }
        workers.clear();
    }

    // Delivers finished results and advances the wait slot.
    void processTickEvent(HexEvent* event) {
        auto resultLock = brief_lock::lock(resultMutex);
        auto callbackLock = brief_lock::lock(callbackMutex);
        while (!resultQueue.empty()) {
            Result result = std::move(resultQueue.front());
            resultQueue.pop();
            auto found = callbacks.find(result.id);
            if (found == callbacks.end()) {
                continue; // the handle was dropped while the search ran
            }
            // The callable stays alive while it runs, even if it drops its own handle.
            std::shared_ptr<Callback> callback = found->second;
            callbackLock.unlock();
            resultLock.unlock();
            try {
                deliverStep(*callback, result);
            } catch (const std::exception& error) {
                path_worker_pool::reportCallbackError(owner, event, label, error.what());
            } catch (...) {
                path_worker_pool::reportCallbackError(owner, event, label, "unknown error");
            }
            brief_lock::relock(resultLock);
            brief_lock::relock(callbackLock);
        }
        std::unique_lock<std::shared_mutex> slotLock(slotMutex);
        currentSlot = (currentSlot + 1) % WaitSlots;
        if (waitSlots[currentSlot] == 0) {
            progress.notify_all();
        }
    }

protected:
    using Search = std::function<Result(const Request&)>;    // on a worker
    using Deliver = std::function<void(Callback&, Result&)>; // on the main thread

    // Starts the workers (thread ids firstThreadId, firstThreadId + 1, ...)
    // and subscribes to TICK_EVENT. owner names the pool in diagnostics; the
    // subscription is labelled with the line of the derived constructor.
    PathWorkerPool(const char* owner, int workerCount, int32_t firstThreadId, Search search, Deliver deliver,
                   const std::source_location& where = std::source_location::current())
        : owner(owner), label(subscriptionLabel(where)), searchStep(std::move(search)), deliverStep(std::move(deliver)),
          lifetime(std::make_shared<PathWorkerPool*>(this)), wakes(static_cast<std::size_t>(std::max(workerCount, 0))) {
        for (int i = 0; i < workerCount; ++i) {
            workers.emplace_back(
                [this, firstThreadId, i] { pathThread(firstThreadId + i, static_cast<std::size_t>(i)); });
        }
        subscriptions.push_back(
            path_worker_pool::subscribeToTicks([this](HexEvent* event) { processTickEvent(event); }, label));
    }

    // A pool stops its workers before its own part goes: they may be searching.
    ~PathWorkerPool() { shutDown(); }

    void shutDown() {
        lifetime.reset();
        stop();
        subscriptions.clear();
    }

    // Queues a search under the id of the returned handle. Never waits.
    std::unique_ptr<EventSubscription> enqueue(Request request, Callback callback) {
        auto handle =
            std::make_unique<EventSubscription>([pool = std::weak_ptr<PathWorkerPool*>(lifetime)](uint64_t id) {
                if (auto alive = pool.lock()) {
                    (*alive)->unsubscribeToFindPath(id);
                }
            });
        const uint64_t id = handle->getId();
        request.id = id;
        // Made before the locks are taken: a worker that checks whether its
        // request is still wanted waits for the callback lock meanwhile.
        auto stored = std::make_shared<Callback>(std::move(callback));
        WorkerWake* wake = nullptr;
        {
            // The queue lock is held until the callback and the wait slot are in
            // place, so no worker can take the request before.
            auto queueLock = brief_lock::lock(queueMutex);
            requestQueue.push(std::move(request));
            wake = claimSleeperLocked();
            auto callbackLock = brief_lock::lock(callbackMutex);
            callbacks.emplace(id, std::move(stored));
            std::unique_lock<std::shared_mutex> slotLock(slotMutex);
            waitSlots[(currentSlot + WaitSlots - 1) % WaitSlots] = id;
        }
        // Signalled once the locks are released: a worker woken while the
        // poster still held the queue lock would only block on it, and the
        // poster's unlock would then cost a second wake-up call.
        if (wake != nullptr) {
            wake->signal.notify_one();
        }
        return handle;
    }

    // Blocks until the request recorded in the current wait slot is done, or the pool stopped.
    void waitForCurrentSlot() {
        // Most ticks find the slot done: that is read without the queue lock,
        // for which the workers contend.
        if (currentSlotDone()) {
            return;
        }
        auto queueLock = brief_lock::lock(queueMutex);
        while (!currentSlotDone()) {
            progress.wait(queueLock);
        }
    }

    // As waitForCurrentSlot, for at most budget. When the request of the
    // current slot is not done by then it becomes the overdue request, which
    // later waits await (a later overdue request replaces an earlier one, as
    // a slot keeps only its latest request). True when nothing is pending.
    bool waitForCurrentSlotFor(std::chrono::steady_clock::duration budget) {
        if (currentSlotDone()) {
            return true;
        }
        const auto deadline = std::chrono::steady_clock::now() + budget;
        auto queueLock = brief_lock::lock(queueMutex);
        while (!currentSlotDone()) {
            if (progress.wait_until(queueLock, deadline) == std::cv_status::timeout && !currentSlotDone()) {
                std::unique_lock<std::shared_mutex> slotLock(slotMutex);
                if (waitSlots[currentSlot] != 0) {
                    overdue = waitSlots[currentSlot];
                }
                return false;
            }
        }
        return true;
    }

    std::atomic<bool> running{true}; // false once stopping; a search may watch it to end early

private:
    bool currentSlotDone() {
        std::shared_lock<std::shared_mutex> slotLock(slotMutex);
        return (waitSlots[currentSlot] == 0 && overdue == 0) || !running;
    }

    // A sleeping worker's own wake-up: set by the one who wakes it, so that
    // the pool knows exactly which workers are on their way and a spurious
    // return from the wait changes nothing.
    struct WorkerWake {
        std::condition_variable signal;
        bool woken = false; // guarded by queueMutex
    };

    // Chooses one sleeping worker to wake for the queued requests, unless one
    // is already on its way: that one wakes the next when it finds more
    // waiting. A burst of requests in one tick so costs its poster one
    // wake-up call instead of one per request (a wake-up call is dear, above
    // all in a virtual machine). The queue lock is held; the caller signals
    // the returned worker after releasing it. Null when none is to be woken.
    WorkerWake* claimSleeperLocked() {
        if (workersWaking > 0 || sleepingWorkers.empty()) {
            return nullptr;
        }
        const std::size_t index = sleepingWorkers.back();
        sleepingWorkers.pop_back();
        wakes[index].woken = true;
        ++workersWaking;
        return &wakes[index];
    }

    // Blocks for the next request; a request with id 0 once the pool stopped.
    Request getPathRequestFromQueue(std::size_t index) {
        WorkerWake* next = nullptr;
        Request request = takePathRequest(index, next);
        if (next != nullptr) {
            next->signal.notify_one();
        }
        return request;
    }

    // getPathRequestFromQueue under the queue lock; next names the worker to
    // signal once the lock is released.
    Request takePathRequest(std::size_t index, WorkerWake*& next) {
        auto lock = brief_lock::lock(queueMutex);
        while (requestQueue.empty() && running) {
            progress.notify_all();
            sleepingWorkers.push_back(index);
            WorkerWake& wake = wakes[index];
            wake.signal.wait(lock, [&] { return wake.woken || !running; });
            if (wake.woken) {
                wake.woken = false;
                --workersWaking;
            } else {
                // Stopping: leave the sleepers' list as a woken worker would.
                std::erase(sleepingWorkers, index);
            }
        }
        if (!running) {
            return {};
        }
        Request request = std::move(requestQueue.front());
        requestQueue.pop();
        if (!requestQueue.empty()) {
            next = claimSleeperLocked();
        }
        return request;
    }

    void pathThread(int32_t threadId, std::size_t index) {
        path_worker_pool::setThreadId(threadId);
        while (running) {
            Request request = getPathRequestFromQueue(index);
            if (!running) {
                break;
            }
            bool live = false;
            {
                auto lock = brief_lock::lock(callbackMutex);
                live = callbacks.count(request.id) != 0;
            }
            if (live) {
                Result result = searchStep(request);
                result.id = request.id;
                auto lock = brief_lock::lock(resultMutex);
                resultQueue.push(std::move(result));
            }
            // Clearing a slot must wake a waiter that is about to wait: the waiter
            // checks the slot under the queue lock, so the lock is taken once
            // after the slot changed, and the waiter signalled after it is
            // released, which spares the woken waiter a block on the lock.
            bool cleared = false;
            {
                std::unique_lock<std::shared_mutex> slotLock(slotMutex);
                for (uint64_t& slot : waitSlots) {
                    if (slot == request.id) {
                        slot = 0;
                        cleared = true;
                    }
                }
                if (overdue == request.id) {
                    overdue = 0;
                    cleared = true;
                }
            }
            if (cleared) {
                auto lock = brief_lock::lock(queueMutex);
                lock.unlock();
                progress.notify_all();
            }
        }
    }

    const char* owner;   // the pool's class name in diagnostics
    std::string label;   // of its subscriptions
    Search searchStep;   // the pool's search, on a worker
    Deliver deliverStep; // the pool's delivery, on the main thread
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
    // Handles hold a weak copy: a handle dropped after the pool is gone does nothing.
    std::shared_ptr<PathWorkerPool*> lifetime;
    std::vector<std::thread> workers;

    std::mutex queueMutex; // guards requestQueue, the waits and the wake-ups
    std::condition_variable progress;
    std::queue<Request> requestQueue;
    std::vector<WorkerWake> wakes;            // one per worker, by index
    std::vector<std::size_t> sleepingWorkers; // indexes of the workers waiting for a request
    std::size_t workersWaking = 0;            // woken and not yet back at the queue

    std::shared_mutex slotMutex; // guards currentSlot, waitSlots and overdue
    std::size_t currentSlot = 0;
    std::array<uint64_t, WaitSlots> waitSlots{}; // latest request recorded per slot; 0 none pending
    uint64_t overdue = 0;                        // a request whose bounded wait ran out before its search ended; 0 none

    std::mutex resultMutex; // guards resultQueue
    std::queue<Result> resultQueue;

    std::mutex callbackMutex;                                // guards callbacks
    std::map<uint64_t, std::shared_ptr<Callback>> callbacks; // live requests by id
};
