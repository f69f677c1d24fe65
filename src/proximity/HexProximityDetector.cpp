#include "proximity/HexProximityDetector.h"

#include "BriefLock.h"
#include "HexWorld.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexItem.h"
#include "terrain/HexColumn.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <memory>
#include <string>
#include <type_traits>

#include <malloc.h>
#include <pthread.h>
#include <sched.h>

static_assert(sizeof(HexProximityDetector::ProximityResultDef) == 40, "a result takes 40 bytes");

namespace {

constexpr uint32_t CREATURE_KIND = 0;
constexpr uint32_t ITEM_KIND = 1;
constexpr uint32_t TILE_KIND = 2;
// A tick with this many results is a burst whose buffers, once freed, are
// worth giving back to the system (some 50 MB each).
constexpr std::size_t TRIM_AFTER_RESULTS = 1000000;

// The results of the request that this worker is carrying out, not yet handed
// to the detector's result queue.
thread_local std::vector<HexProximityDetector::ProximityResultDef> workerResults;

using ResultBatches = std::vector<std::vector<HexProximityDetector::ProximityResultDef>>;

// Hands the worker's gathered results over whole as the next batch, under
// the result mutex, and takes an emptied batch to gather into next.
void handOver(std::mutex& resultMutex, ResultBatches& resultBatches, ResultBatches& spareBatches) {
    if (workerResults.empty()) {
        return;
    }
    const std::size_t handed = workerResults.size();
    std::vector<HexProximityDetector::ProximityResultDef> next;
    {
        auto lock = brief_lock::lock(resultMutex);
        resultBatches.push_back(std::move(workerResults));
        if (!spareBatches.empty()) {
            next = std::move(spareBatches.back());
            spareBatches.pop_back();
        }
    }
    // Without an emptied batch to take (a crowd's first tick), the next one
    // starts as large as this one was, instead of growing from nothing.
    if (next.capacity() < handed) {
        next.reserve(handed);
    }
    workerResults = std::move(next);
}

template <typename Table>
bool hasProximityEntry(const Table& table, uint64_t creatureId) {
    std::shared_lock<std::shared_mutex> lock(table.mutex);
    return table.map.count(creatureId) != 0;
}

template <typename Map>
auto* findIn(Map& map, const typename Map::key_type& key) {
    auto found = map.find(key);
    return found != map.end() ? &found->second : nullptr;
}

template <typename Value>
Value* findIn(IdKeyedTable<Value>& map, uint64_t key) {
    return map.find(key);
}

template <typename Value>
const Value* findIn(const IdKeyedTable<Value>& map, uint64_t key) {
    return map.find(key);
}

} // namespace

HexProximityDetector::HexProximityDetector(HexWorld* world)
    : world(world), terrain(world->getTerrain()), lifetime(std::make_shared<HexProximityDetector*>(this)) {
    {
        std::unique_lock<std::shared_mutex> lock(searchMutex);
        calculateSearchCoords();
    }
    auto on = [this](HexEvent::EventType type, void (HexProximityDetector::*handler)(HexEvent*),
                     std::string_view label) {
        busSubscriptions.push_back(EventHandler::subscribeToEvent(
            type, [this, handler](HexEvent* event) { (this->*handler)(event); }, label));
    };
    on(HexEvent::CREATURE_UPDATE_POS_EVENT, &HexProximityDetector::processUpdatePosEvent, subscriptionLabel());
    on(HexEvent::ITEM_PLACED_EVENT, &HexProximityDetector::processItemPlacedEvent, subscriptionLabel());
    on(HexEvent::ITEM_REMOVED_EVENT, &HexProximityDetector::processItemRemovedEvent, subscriptionLabel());
    on(HexEvent::ITEM_DELETED_EVENT, &HexProximityDetector::processItemRemovedEvent, subscriptionLabel());
    on(HexEvent::CREATURE_REMOVED_EVENT, &HexProximityDetector::processCreatureRemovedEvent, subscriptionLabel());
    on(HexEvent::CREATURE_DESTROYED_EVENT, &HexProximityDetector::processCreatureRemovedEvent, subscriptionLabel());
    busSubscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint32_t>(
        HexEvent::TILE_UPDATE_EVENT, HexEvent::TILE_UPDATE_TYPE, HexTile::TYPE_CHANGED,
        [this](HexEvent* event) { processTileTypeUpdateEvent(event); }, subscriptionLabel()));
    on(HexEvent::TICK_EVENT, &HexProximityDetector::processTickEvent, subscriptionLabel());
    running = true;
    for (std::size_t i = 0; i < wakes.size(); ++i) {
        workers.emplace_back([this, i] { proximityThread(i); });
    }
}

HexProximityDetector::~HexProximityDetector() {
    lifetime.reset();
    stop();
    busSubscriptions.clear();
}

void HexProximityDetector::stop() {
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        running = false;
        for (WorkerWake& wake : wakes) {
            wake.signal.notify_all();
        }
        emptySignal.notify_all();
    }
    for (std::thread& worker : workers) {
        if (worker.joinable()) {
            worker.join();
        }
    }
    workers.clear();
}

// ---------------------------------------------------------------- search area

void HexProximityDetector::calculateSearchCoords() {
    searchArea = HexCoord2d::generateAreaCoords(searchRadius, HexCoord2d(0, 0));
    for (int d = 0; d < 6; ++d) {
        searchEdges[static_cast<std::size_t>(d)] =
            HexCoord2d::generateEdgeCoords(searchRadius, static_cast<HexCoord2d::HexDirection>(d), HexCoord2d(0, 0));
    }
}

void HexProximityDetector::growSearchRadius(int32_t range) {
    const int32_t wanted = std::min(range, MAX_SEARCH_RADIUS);
    std::unique_lock<std::shared_mutex> lock(searchMutex);
    if (wanted > searchRadius) {
        searchRadius = wanted;
        calculateSearchCoords();
    }
}

int32_t HexProximityDetector::getSearchRadius() const {
    std::shared_lock<std::shared_mutex> lock(searchMutex);
    return searchRadius;
}

// ---------------------------------------------------------------- subscriptions

template <typename Body>
std::unique_ptr<EventSubscription> HexProximityDetector::makeHandle(Body body) {
    return std::make_unique<EventSubscription>(
        [detector = std::weak_ptr<HexProximityDetector*>(lifetime), body](uint64_t id) {
            if (auto alive = detector.lock()) {
                body(*alive, id);
            }
        });
}

std::unique_ptr<EventSubscription> HexProximityDetector::subscribeToCreatureProximityEvent(uint64_t creatureId,
                                                                                           int32_t range,
                                                                                           ProximityCallback callback) {
    auto handle = makeHandle([creatureId](HexProximityDetector* detector, uint64_t id) {
        detector->unsubscribeToCreatureProximityEvent(creatureId, id);
    });
    storeSubscription(CREATURE_KIND, creatureId, handle->getId(), 0, range,
                      std::make_shared<ProximityCallback>(std::move(callback)));
    return handle;
}

std::unique_ptr<EventSubscription>
HexProximityDetector::subscribeToItemProximityEvent(uint64_t creatureId, int32_t range, ProximityCallback callback) {
    auto handle = makeHandle([creatureId](HexProximityDetector* detector, uint64_t id) {
        detector->unsubscribeToItemProximityEvent(creatureId, id);
    });
    storeSubscription(ITEM_KIND, creatureId, handle->getId(), 0, range,
                      std::make_shared<ProximityCallback>(std::move(callback)));
    return handle;
}

std::unique_ptr<EventSubscription> HexProximityDetector::subscribeToTileProximityEvent(uint64_t creatureId,
                                                                                       uint64_t tileTypeId,
                                                                                       int32_t range,
                                                                                       ProximityCallback callback) {
    auto handle = makeHandle([creatureId, tileTypeId](HexProximityDetector* detector, uint64_t id) {
        detector->unsubscribeToTileProximityEvent(creatureId, tileTypeId, id);
    });
    storeSubscription(TILE_KIND, creatureId, handle->getId(), tileTypeId, range,
                      std::make_shared<ProximityCallback>(std::move(callback)));
    return handle;
}

void HexProximityDetector::storeSubscription(uint32_t kind, uint64_t creatureId, uint64_t subscriptionId,
                                             uint64_t tileTypeId, int32_t range,
                                             std::shared_ptr<ProximityCallback> callback) {
    auto store = [&](auto& subscriptions, auto& proximity, auto value) {
        std::unique_lock<std::shared_mutex> subscriptionsLock(subscriptions.mutex);
        auto& inner = subscriptions.map[creatureId];
        if constexpr (std::is_same_v<decltype(value), RangedCallback>) {
            RangedCallback& record = inner.records[subscriptionId];
            record = std::move(value);
            inner.giveBit(record);
            inner.reorder();
        } else {
            inner[subscriptionId] = std::move(value);
        }
        std::unique_lock<std::shared_mutex> proximityLock(proximity.mutex);
        proximity.map.try_emplace(creatureId);
    };
    if (kind == CREATURE_KIND) {
        store(creatureSubscriptions, creatureProximity, RangedCallback{range, std::move(callback), NO_BIT, {}});
    } else if (kind == ITEM_KIND) {
        store(itemSubscriptions, itemProximity, RangedCallback{range, std::move(callback), NO_BIT, {}});
    } else {
        store(tileSubscriptions, tileProximity, TileProximityInfo{tileTypeId, range, std::move(callback)});
    }
    growSearchRadius(range);
    world->getCreature(creatureId); // announces an id the world does not know
    std::lock_guard<std::mutex> lock(fullCheckMutex);
    fullCheckCreatures.insert(creatureId);
}

void HexProximityDetector::unsubscribeToCreatureProximityEvent(uint64_t creatureId, uint64_t subscriptionId) {
    removeSubscription(CREATURE_KIND, creatureId, subscriptionId);
}

void HexProximityDetector::unsubscribeToItemProximityEvent(uint64_t creatureId, uint64_t subscriptionId) {
    removeSubscription(ITEM_KIND, creatureId, subscriptionId);
}

void HexProximityDetector::unsubscribeToTileProximityEvent(uint64_t creatureId, uint64_t /*tileTypeId*/,
                                                           uint64_t subscriptionId) {
    removeSubscription(TILE_KIND, creatureId, subscriptionId);
}

void HexProximityDetector::removeSubscription(uint32_t kind, uint64_t creatureId, uint64_t subscriptionId) {
    if (delivering) {
        droppedDuringDelivery.insert(subscriptionId);
    }
    // A callback may drop its own subscription while it runs: its function
    // then lives on until the tick's deliveries end.
    auto retire = [this](std::shared_ptr<ProximityCallback>& callback) {
        if (delivering) {
            retiredCallbacks.push_back(std::move(callback));
        }
    };
    auto remove = [&](auto& subscriptions, auto& proximity, auto& watchers, auto&& dropInRange) {
        std::unique_lock<std::shared_mutex> subscriptionsLock(subscriptions.mutex);
        auto& inner = subscriptions.map[creatureId];
        bool empty = false;
        if constexpr (std::is_same_v<std::decay_t<decltype(inner)>, SubscriptionMap>) {
            // The record takes its in-range set and its bit of the masks
            // with it; every reader of those holds the subscriptions lock.
            if (auto found = inner.records.find(subscriptionId); found != inner.records.end()) {
                retire(found->second.callback);
                inner.dropBit(found->second);
                inner.records.erase(found);
            }
            inner.reorder();
            empty = inner.records.empty();
        } else {
            if (auto found = inner.find(subscriptionId); found != inner.end()) {
                retire(found->second.callback);
                inner.erase(found);
            }
            empty = inner.empty();
        }
        if (empty) {
            std::unique_lock<std::shared_mutex> proximityLock(proximity.mutex);
            std::unique_lock<std::shared_mutex> watchersLock(watchers.mutex);
            if (auto* near = findIn(proximity.map, creatureId)) {
                for (const auto& thing : *near) {
                    if (auto* watching = findIn(watchers.map, thing)) {
                        watching->erase(creatureId);
                        if (watching->empty()) {
                            watchers.map.erase(thing);
                        }
                    }
                }
            }
            subscriptions.map.erase(creatureId);
            proximity.map.erase(creatureId);
        }
        dropInRange();
    };
    if (kind == CREATURE_KIND) {
        remove(creatureSubscriptions, creatureProximity, creatureWatchers, [] {});
    } else if (kind == ITEM_KIND) {
        remove(itemSubscriptions, itemProximity, itemWatchers, [] {});
    } else {
        remove(tileSubscriptions, tileProximity, tileWatchers, [&] {
            std::unique_lock<std::shared_mutex> inRangeLock(tileInRange.mutex);
            tileInRange.map.erase(subscriptionId);
        });
    }
}

void HexProximityDetector::SubscriptionMap::reorder() {
    order.clear();
    for (auto& [id, record] : records) {
        order.push_back({id, record.range, record.bit, &record});
    }
}

void HexProximityDetector::SubscriptionMap::giveBit(RangedCallback& record) {
    if (usedBits == ~uint64_t{0}) {
        record.bit = NO_BIT;
        return;
    }
    record.bit = static_cast<uint32_t>(__builtin_ctzll(~usedBits));
    usedBits |= uint64_t{1} << record.bit;
}

void HexProximityDetector::SubscriptionMap::dropBit(const RangedCallback& record) {
    if (record.bit == NO_BIT) {
        return;
    }
    const uint64_t bit = uint64_t{1} << record.bit;
    usedBits &= ~bit;
    // The masks that held only this bit go with it.
    std::vector<uint64_t> emptied;
    inRange.forEach([&](uint64_t thing, uint64_t& mask) {
        if ((mask & bit) != 0) {
            mask &= ~bit;
            if (mask == 0) {
                emptied.push_back(thing);
            }
        }
    });
    for (uint64_t thing : emptied) {
        inRange.erase(thing);
    }
}

bool HexProximityDetector::SubscriptionMap::tell(const Entry& entry, uint64_t thing) {
    if (entry.bit == NO_BIT) {
        return entry.record->inRange.insert(thing);
    }
    const uint64_t bit = uint64_t{1} << entry.bit;
    uint64_t& mask = *inRange.try_emplace(thing).first;
    const bool knew = (mask & bit) != 0;
    mask |= bit;
    return !knew;
}

bool HexProximityDetector::SubscriptionMap::forget(const Entry& entry, uint64_t thing) {
    if (entry.bit == NO_BIT) {
        return entry.record->inRange.erase(thing) != 0;
    }
    const uint64_t bit = uint64_t{1} << entry.bit;
    uint64_t* mask = inRange.find(thing);
    if (!mask || (*mask & bit) == 0) {
        return false;
    }
    *mask &= ~bit;
    if (*mask == 0) {
        inRange.erase(thing);
    }
    return true;
}

// ---------------------------------------------------------------- requests

void HexProximityDetector::queueRequests(const ProximityRequestDef* requests, std::size_t count) {
    // Bus handlers, on the main thread only. The main thread never waits for
    // the queue here: when a worker holds it, the requests are held back and
    // go in with the next request or at the end of the tick's drain
    // (waitEmptyQueue). Waiting for the lock cost a sleep and a wake-up each
    // time a crowd stepped at once. Results reach their callbacks on the next
    // tick either way, and the order between requests was never fixed.
    if (count == 0) {
        return;
    }
    heldRequests.insert(heldRequests.end(), requests, requests + count);
    std::unique_lock<std::mutex> lock(queueMutex, std::try_to_lock);
    if (lock.owns_lock()) {
        WorkerWake* wake = queueHeldRequestsLocked();
        lock.unlock();
        signal(wake);
    }
}

HexProximityDetector::WorkerWake* HexProximityDetector::queueHeldRequestsLocked() {
    // One worker is enough to wake, and a worker that finds more queued takes
    // a share of them and wakes the next (takeShare). While a worker is awake
    // it comes back to the queue before it sleeps, so the request is taken
    // without waking anyone: a crowd's steps would otherwise cost the main
    // thread a wake-up call each.
    if (heldRequests.empty()) {
        return nullptr;
    }
    requestQueue.insert(requestQueue.end(), heldRequests.begin(), heldRequests.end());
    pendingRequests += static_cast<int32_t>(heldRequests.size());
    heldRequests.clear();
    return sleepingWorkers.size() == wakes.size() ? claimSleeperLocked() : nullptr;
}

HexProximityDetector::WorkerWake* HexProximityDetector::claimSleeperLocked() {
    if (sleepingWorkers.empty()) {
        return nullptr;
    }
    WorkerWake& wake = wakes[sleepingWorkers.back()];
    sleepingWorkers.pop_back();
    wake.woken = true;
    return &wake;
}

void HexProximityDetector::signal(WorkerWake* wake) {
    // Signalled with the queue mutex released: a worker woken under it would
    // block on it at once, and the unlock would cost a second wake-up call.
    if (wake != nullptr) {
        wake->signal.notify_one();
    }
}

void HexProximityDetector::queueResult(const ProximityResultDef& result) {
    // A worker gathers the results of its request and hands them over at once
    // (handOver): one lock per request instead of one per finding, and the
    // request's results stay together and in order.
    workerResults.push_back(result);
}

void HexProximityDetector::reportRequestDone() { reportRequestsDone(1); }

void HexProximityDetector::reportRequestsDone(int32_t count) {
    auto lock = brief_lock::lock(queueMutex);
    pendingRequests -= count;
    if (pendingRequests == 0) {
        lock.unlock();
        emptySignal.notify_all();
    }
}

void HexProximityDetector::waitEmptyQueue() {
    // While requests wait in the queue the main thread works them off beside
    // the workers instead of sleeping until they are done; then it waits for
    // the ones still being handled. A stopped detector works off nothing
    // more: waiting would never end. Most ticks find nothing left to do, and
    // then the queue lock, for which the workers contend, is not taken.
    if (heldRequests.empty() && pendingRequests.load() == 0) {
        return;
    }
    auto lock = brief_lock::lock(queueMutex);
    workOffQueue(lock, true);
}

bool HexProximityDetector::waitForWorkers(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(queueMutex);
    if (WorkerWake* wake = queueHeldRequestsLocked()) {
        lock.unlock();
        signal(wake);
        lock.lock();
    }
    return emptySignal.wait_for(lock, limit, [this] { return pendingRequests == 0 || !running; }) && running;
}

void HexProximityDetector::workOffQueue(std::unique_lock<std::mutex>& lock, bool untilDone) {
    std::vector<ProximityRequestDef>& requests = mainThreadRequests;
    if (WorkerWake* wake = queueHeldRequestsLocked()) {
        lock.unlock();
        signal(wake);
        brief_lock::relock(lock);
    }
    while (pendingRequests != 0 && running) {
        if (requestHead == requestQueue.size()) {
            if (!untilDone) {
                return;
            }
            emptySignal.wait(lock);
            continue;
        }
        WorkerWake* wake = takeShare(requests);
        lock.unlock();
        signal(wake);
        handleRequests(requests);
        brief_lock::relock(lock);
        pendingRequests -= static_cast<int32_t>(requests.size());
        requests.clear();
        if (pendingRequests == 0) {
            emptySignal.notify_all();
        }
    }
}

void HexProximityDetector::processUpdatePosEvent(HexEvent* event) {
    const uint64_t creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const HexCoord pos = event->getValue<HexCoord>(HexEvent::POS);
    const HexCoord oldPos = event->getValue<HexCoord>(HexEvent::OLD_POS);
    const HexCoord2d offset = HexCoord2d(pos) - HexCoord2d(oldPos);
    const ProximityRequestDef request{
        0, creatureId, 0, pos, HexCoord2d::directionFromHexCoord2d(offset), offset.getModule()};
    queueRequests(&request, 1);
}

void HexProximityDetector::processItemPlacedEvent(HexEvent* event) {
    const uint64_t itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    const HexCoord pos = event->getValue<HexCoord>(HexEvent::POS);
    {
        std::unique_lock<std::shared_mutex> lock(itemPositionMutex);
        itemPositions[itemId] = pos;
    }
    const ProximityRequestDef request{4, itemId, 0, pos, HexCoord2d::DIRECTION_0, 0};
    queueRequests(&request, 1);
}

void HexProximityDetector::processItemRemovedEvent(HexEvent* event) {
    const uint64_t itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    {
        std::unique_lock<std::shared_mutex> lock(itemPositionMutex);
        auto found = itemPositions.find(itemId);
        // A removal names the tile it left; the item may already lie elsewhere.
        if (found != itemPositions.end() && (event->getType() == HexEvent::ITEM_DELETED_EVENT ||
                                             found->second == event->getValue<HexCoord>(HexEvent::POS))) {
            itemPositions.erase(found);
        }
    }
    std::vector<ProximityRequestDef> checks;
    {
        std::shared_lock<std::shared_mutex> lock(itemWatchers.mutex);
        if (const IdSet* watching = findIn(itemWatchers.map, itemId)) {
            for (uint64_t centre : *watching) {
                checks.push_back({2, centre, itemId, HexCoord(), HexCoord2d::DIRECTION_0, 0});
            }
        }
    }
    queueRequests(checks.data(), checks.size());
}

void HexProximityDetector::processCreatureRemovedEvent(HexEvent* event) {
    const uint64_t creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    std::vector<ProximityRequestDef> checks;
    {
        std::shared_lock<std::shared_mutex> lock(creatureWatchers.mutex);
        if (const IdSet* watching = findIn(creatureWatchers.map, creatureId)) {
            for (uint64_t centre : *watching) {
                checks.push_back({1, centre, creatureId, HexCoord(), HexCoord2d::DIRECTION_0, 0});
            }
        }
    }
    queueRequests(checks.data(), checks.size());
    if (event->getType() == HexEvent::CREATURE_DESTROYED_EVENT) {
        dropCentre(creatureId);
    }
}

void HexProximityDetector::dropCentre(uint64_t creatureId) {
    // A destroyed creature's brain outlives it for a while and keeps its
    // handles; what it subscribed to ends now, not when the handles go.
    auto idsOf = [creatureId](auto& subscriptions) {
        std::vector<uint64_t> ids;
        std::shared_lock<std::shared_mutex> lock(subscriptions.mutex);
        if (const auto* inner = findIn(subscriptions.map, creatureId)) {
            if constexpr (std::is_same_v<std::decay_t<decltype(*inner)>, SubscriptionMap>) {
                for (const auto& entry : inner->records) {
                    ids.push_back(entry.first);
                }
            } else {
                for (const auto& entry : *inner) {
                    ids.push_back(entry.first);
                }
            }
        }
        return ids;
    };
    for (uint64_t id : idsOf(creatureSubscriptions)) removeSubscription(CREATURE_KIND, creatureId, id);
    for (uint64_t id : idsOf(itemSubscriptions)) removeSubscription(ITEM_KIND, creatureId, id);
    for (uint64_t id : idsOf(tileSubscriptions)) removeSubscription(TILE_KIND, creatureId, id);
}

void HexProximityDetector::processTileTypeUpdateEvent(HexEvent* event) {
    const HexCoord pos = event->getValue<HexCoord>(HexEvent::POS);
    const auto value = static_cast<uint32_t>(event->getValue<int32_t>(HexEvent::TILE_UPDATE_VALUE));
    std::vector<ProximityRequestDef> checks{{5, value, 0, pos, HexCoord2d::DIRECTION_0, 0}};
    {
        std::shared_lock<std::shared_mutex> lock(tileWatchers.mutex);
        if (const SortedIdSet* watching = findIn(tileWatchers.map, pos)) {
            for (uint64_t centre : *watching) {
                checks.push_back({3, centre, 0, pos, HexCoord2d::DIRECTION_0, 0});
            }
        }
    }
    queueRequests(checks.data(), checks.size());
}

// ---------------------------------------------------------------- the tick

void HexProximityDetector::processTickEvent(HexEvent*) {
    // The batches the workers handed over, in their order. They go back to
    // the workers emptied, with their capacity, so that a busy world does not
    // regrow its buffers every tick.
    std::vector<std::vector<ProximityResultDef>>& results = appliedBatches;
    {
        std::lock_guard<std::mutex> lock(resultMutex);
        results.swap(resultBatches);
    }
    std::size_t resultCount = 0;
    for (const std::vector<ProximityResultDef>& batch : results) {
        resultCount += batch.size();
    }
    resultPeak.note(resultCount);
    burstResults = std::max(burstResults, resultCount);
    // The deliveries' buffer keeps its capacity too: a crowd's first ticks
    // deliver hundreds of thousands of results, and a fresh buffer paid a
    // page fault every few of them. Once recent ticks no longer call for a
    // burst's capacity, it is freed after the deliveries.
    std::vector<Delivery> deliveries;
    deliveries.swap(deliveryBuffer);
    deliveries.clear();
    // A result makes one delivery at most, but for a removal that finds the
    // creature still in range (see processProximityResult): mostly one
    // block, grown once.
    deliveries.reserve(resultCount);
    if (resultCount != 0) {
        // Requests queued earlier in this drain (a spawn's events come before
        // the tick's) may still be worked on, and the table locks below wait
        // for every reader. The workers take no new share while the tick
        // holds the queue, so the locks wait only for the shares being
        // worked on; the rest is worked off after the results are applied,
        // beside the rest of the drain. Working it all off first, as the main
        // thread once did here, kept a crowd's first tick waiting some half
        // a second for scans whose results belong to the next tick anyway,
        // since this tick's results were taken above.
        QueueHold hold(*this);
        std::unique_lock l1(creatureSubscriptions.mutex), l2(itemSubscriptions.mutex), l3(tileSubscriptions.mutex),
            l4(creatureProximity.mutex), l5(creatureWatchers.mutex), l6(creatureInRangeMutex), l7(itemProximity.mutex),
            l8(itemWatchers.mutex), l9(itemInRangeMutex), l10(tileProximity.mutex), l11(tileWatchers.mutex),
            l12(tileInRange.mutex);
        for (const std::vector<ProximityResultDef>& batch : results) {
            applyResults(batch, deliveries);
        }
        settleSets();
    }
    if (!staleChecks.empty()) {
        queueRequests(staleChecks.data(), staleChecks.size());
        staleChecks.clear();
    }
    returnBatches(results);
    // The callbacks run with no table locked, in the order of the results. A
    // callback that throws is reported like a failing bus subscriber and the
    // others still hear their news. Each event is made just before its call,
    // so that a busy tick does not hold all of them at once.
    delivering = true;
    // The record that holds a delivery's callback is mostly a cold line:
    // it is loaded a few deliveries ahead. Only its address is used there,
    // since a callback may drop a later delivery's subscription.
    constexpr std::size_t AHEAD = 4;
    for (std::size_t i = 0; i < std::min(deliveries.size(), AHEAD); ++i) {
        __builtin_prefetch(deliveries[i].callback);
    }
    for (std::size_t index = 0; index < deliveries.size(); ++index) {
        const Delivery& delivery = deliveries[index];
        if (index + AHEAD < deliveries.size()) {
            __builtin_prefetch(deliveries[index + AHEAD].callback);
        }
        if (!droppedDuringDelivery.empty() && droppedDuringDelivery.count(delivery.subscriptionId) != 0) {
            continue;
        }
        // A call that drops its own subscription leaves the function to
        // retiredCallbacks, so it outlives the call.
        const ProximityCallback& callback = **delivery.callback;
        const std::unique_ptr<HexEvent> event = makeDeliveryEvent(delivery);
        try {
            callback(event.get());
        } catch (const std::exception& error) {
            EventHandler::reportSubscriberError("HexProximityDetector", "processTickEvent", __LINE__, event.get(),
                                                subscriptionLabel(), error.what());
        } catch (...) {
            EventHandler::reportSubscriberError("HexProximityDetector", "processTickEvent", __LINE__, event.get(),
                                                subscriptionLabel(), "unknown error");
        }
    }
    delivering = false;
    droppedDuringDelivery.clear();
    retiredCallbacks.clear();
    deliveries.clear();
    if (resultPeak.isLeftover(deliveries.capacity())) {
        std::vector<Delivery>().swap(deliveries);
    }
    giveBackAfterBurst();
    deliveryBuffer.swap(deliveries);

    std::lock_guard<std::mutex> fullCheckLock(fullCheckMutex);
    if (!fullCheckCreatures.empty()) {
        std::vector<ProximityRequestDef> checks;
        for (uint64_t creatureId : fullCheckCreatures) {
            // The look-up announces an unknown id; its placeholder stands
            // nowhere, so such a centre is never measured from anywhere.
            const HexCreature* centre = world->getCreature(creatureId);
            if (centre == HexCreature::getInvalidCreature()) {
                continue;
            }
            checks.push_back({0, creatureId, 0, centre->getPos(), HexCoord2d::DIRECTION_1, FAR_AWAY, true});
        }
        fullCheckCreatures.clear();
        if (!checks.empty()) {
            IdHashSet round;
            for (const ProximityRequestDef& check : checks) {
                round.insert(check.id);
            }
            {
                std::unique_lock<std::shared_mutex> lock(fullCheckRoundMutex);
                fullCheckRound = std::move(round);
            }
            // One worker is woken; it wakes the next while checks wait.
            WorkerWake* wake = nullptr;
            {
                std::lock_guard<std::mutex> lock(queueMutex);
                if (WorkerWake* held = queueHeldRequestsLocked()) {
                    wake = held;
                }
                // A creature's scans still waiting in the queue measure what
                // its full check measures again later, from where it stands
                // then: they go (see dropScansOfRoundLocked). Their findings
                // would have come with the check's, at the next tick.
                dropScansOfRoundLocked();
                requestQueue.insert(requestQueue.end(), checks.begin(), checks.end());
                pendingRequests += static_cast<int32_t>(checks.size());
                if (wake == nullptr) {
                    wake = claimSleeperLocked();
                }
            }
            signal(wake);
        }
    }
}

void HexProximityDetector::dropScansOfRoundLocked() {
    // Creature news is told once however many checks find it; but an item
    // or tile that two checks find entering is told twice, so the scan of a
    // creature that watches items or tiles stays to measure those. The
    // main thread alone writes the subscriptions tables, so it reads them
    // here without their locks, which come before the queue mutex.
    auto watchesItemsOrTiles = [this](uint64_t creatureId) {
        return findIn(itemSubscriptions.map, creatureId) != nullptr ||
               findIn(tileSubscriptions.map, creatureId) != nullptr;
    };
    auto kept = requestQueue.begin() + static_cast<std::ptrdiff_t>(requestHead);
    for (auto request = kept; request != requestQueue.end(); ++request) {
        if (request->kind == 0 && !request->ofRound && fullCheckRound.count(request->id) != 0) {
            if (!watchesItemsOrTiles(request->id)) {
                continue;
            }
            request->withoutCreatures = true;
        }
        *kept++ = *request;
    }
    pendingRequests -= static_cast<int32_t>(requestQueue.end() - kept);
    requestQueue.erase(kept, requestQueue.end());
    if (requestHead == requestQueue.size()) {
        requestQueue.clear();
        requestHead = 0;
    }
}

void HexProximityDetector::returnBatches(std::vector<std::vector<ProximityResultDef>>& results) {
    // The applied batches go back to the workers emptied, with their
    // capacity, so that a busy world does not regrow its buffers every tick:
    // a tick hands over a batch per share of requests, and each share takes
    // a spare. What a burst left behind, more spares than recent ticks took
    // or larger ones than they filled, is freed: after the lock, for a
    // burst's batches take a while to give back.
    std::size_t largest = 0;
    for (std::vector<ProximityResultDef>& batch : results) {
        largest = std::max(largest, batch.size());
        batch.clear();
    }
    batchCountPeak.note(results.size());
    batchSizePeak.note(largest);
    std::vector<std::vector<ProximityResultDef>> leftovers;
    {
        std::lock_guard<std::mutex> lock(resultMutex);
        std::move(results.begin(), results.end(), std::back_inserter(spareBatches));
        const std::size_t keptCount = batchCountPeak.keep();
        const std::size_t keptSize = batchSizePeak.keep();
        auto end = spareBatches.begin();
        for (std::vector<ProximityResultDef>& batch : spareBatches) {
            if (static_cast<std::size_t>(end - spareBatches.begin()) < keptCount && batch.capacity() <= keptSize) {
                std::swap(*end++, batch);
            }
        }
        std::move(end, spareBatches.end(), std::back_inserter(leftovers));
        spareBatches.erase(end, spareBatches.end());
    }
    results.clear();
}

void HexProximityDetector::giveBackAfterBurst() {
    // The allocator keeps freed blocks for later use. What a crowd's first
    // burst left is not wanted again soon, so once the recent peak has
    // fallen to an eighth of the burst, by when the buffers that the burst
    // grew are freed, the system gets the pages back: at 10,000 creatures
    // some 250 MB, once, for 15 to 20 milliseconds. A busy world's busier
    // ticks, which free and take batches again, are no such burst.
    if (burstResults >= TRIM_AFTER_RESULTS && resultPeak.keep() < burstResults / 2) {
        burstResults = 0;
        malloc_trim(0);
    }
}

std::size_t HexProximityDetector::getRetainedResultCapacity() const {
    std::size_t capacity = deliveryBuffer.capacity();
    std::lock_guard<std::mutex> lock(resultMutex);
    for (const std::vector<ProximityResultDef>& batch : spareBatches) {
        capacity += batch.capacity();
    }
    return capacity;
}

void HexProximityDetector::applyResults(const std::vector<ProximityResultDef>& results,
                                        std::vector<Delivery>& deliveries) {
    // The subscriptions tables do not change while results are applied, so
    // a centre's subscriptions found for one result serve the run of
    // results of the same centre that a check queues.
    SubscriptionCache creatureCache;
    SubscriptionCache itemCache;
    // A crowd's centres lie all over the tables, so the table slots of the
    // centre a few results ahead are loaded while this one is applied. A run
    // of results of one centre needs them once.
    constexpr std::size_t AHEAD = 4;
    const std::size_t count = results.size();
    for (std::size_t index = 0; index < count; ++index) {
        if (index + AHEAD < count) {
            const ProximityResultDef& ahead = results[index + AHEAD];
            if (ahead.creatureId != results[index + AHEAD - 1].creatureId) prefetchCentre(ahead);
        }
        processProximityResult(results[index], creatureCache, itemCache, deliveries);
    }
}

void HexProximityDetector::prefetchCentre(const ProximityResultDef& result) const {
    // The tables that processProximityResult reads first for the kind.
    switch (result.kind) {
    case 0:
    case 1:
    case 6:
        creatureProximity.map.prefetch(result.creatureId);
        if (result.kind == 6) creatureSubscriptions.map.prefetch(result.creatureId);
        break;
    case 7: creatureSubscriptions.map.prefetch(result.creatureId); break;
    case 2:
    case 3:
    case 8:
        itemProximity.map.prefetch(result.creatureId);
        if (result.kind == 8) itemSubscriptions.map.prefetch(result.creatureId);
        break;
    case 9: itemSubscriptions.map.prefetch(result.creatureId); break;
    default: break;
    }
}

void HexProximityDetector::settleSets() {
    // The workers walk the near and watcher sets in ascending order as soon
    // as the locks go.
    for (const auto& [table, key] : unsettledSets) {
        if (IdSet* set = table->find(key)) {
            set->settle();
        }
    }
    unsettledSets.clear();
}

void HexProximityDetector::processProximityResult(const ProximityResultDef& r, SubscriptionCache& creatureCache,
                                                  SubscriptionCache& itemCache, std::vector<Delivery>& deliveries) {
    // A thing's watchers name the centres whose near sets hold it, so they
    // change exactly when a near set does; a result that repeats what the
    // near set already says changes nothing.
    // A creature or an item is only appended to the near set and the
    // watchers set, repeats and all, and the sets are settled once the
    // tick's results are in: both sets take the same repeats, so they still
    // mirror each other when the repeats go.
    auto addNear = [&](auto& proximity, auto& watchers, const auto& thing) {
        if (auto* near = findIn(proximity.map, r.creatureId)) {
            if constexpr (std::is_same_v<std::decay_t<decltype(*near)>, IdSet>) {
                if (near->add(thing)) {
                    unsettledSets.emplace_back(&proximity.map, r.creatureId);
                }
                if (watchers.map[thing].add(r.creatureId)) {
                    unsettledSets.emplace_back(&watchers.map, thing);
                }
            } else if (near->insert(thing).second) {
                watchers.map[thing].insert(r.creatureId);
            }
        }
    };
    // Whether the near set held the thing.
    auto removeNear = [&](auto& proximity, auto& watchers, const auto& thing) {
        if (auto* near = findIn(proximity.map, r.creatureId)) {
            if (near->erase(thing) == 0) {
                return false;
            }
            if (auto* watching = findIn(watchers.map, thing)) {
                watching->erase(r.creatureId);
                if (watching->empty()) {
                    watchers.map.erase(thing);
                }
            }
            return true;
        }
        return false;
    };
    // A centre has a few subscriptions: their flat order list finds one
    // sooner than the record map's buckets.
    // The entry carries the subscription's bit, so that the record itself
    // is not read: a delivery takes the address of its callback only.
    auto entryOf = [&](auto& subscriptions, SubscriptionCache& cache) -> const SubscriptionMap::Entry* {
        if (cache.centre != r.creatureId || !cache.known) {
            cache = {r.creatureId, findIn(subscriptions.map, r.creatureId), true};
        }
        if (cache.subscriptions) {
            for (const SubscriptionMap::Entry& entry : cache.subscriptions->order) {
                if (entry.id == r.subscriptionId) {
                    return &entry;
                }
            }
        }
        return nullptr;
    };
    auto tileCallbackOf = [&]() -> const std::shared_ptr<ProximityCallback>* {
        if (auto* inner = findIn(tileSubscriptions.map, r.creatureId)) {
            if (auto* subscription = findIn(*inner, r.subscriptionId)) {
                return &subscription->callback;
            }
        }
        return nullptr;
    };
    auto deliver = [&](const std::shared_ptr<ProximityCallback>& callback) {
        deliveries.push_back({r.subscriptionId, &callback, r.kind, r.otherId, r.pos});
    };
    // A worker may have measured a creature before the main thread moved
    // it, or its centre, later in the same tick; the move's own check then
    // compared with what the subscriptions knew before this tick, and found
    // nothing to report. A creature told to enter or leave against where
    // the pair stands now is measured again, so that the next tick corrects
    // the watch: nothing measures a pair that stands still.
    auto recheckIfStale = [&](int32_t range, bool entered) {
        const uint64_t ids[2] = {r.creatureId, r.otherId};
        HexCreature* pair[2];
        world->getCreaturesThreadSafe(ids, 2, pair);
        const bool within = creatureDistance(pair[0]->getPosThreadSafe(), pair[1]) <= range;
        if (within != entered) {
            staleChecks.push_back({1, r.creatureId, r.otherId, HexCoord(), HexCoord2d::DIRECTION_0, RECHECK_PAIR});
        }
    };
    // Every subscription of the centre that holds the thing forgets it and
    // hears it leave.
    auto leaveEveryRange = [&](auto& subscriptionTable, SubscriptionCache& cache, uint32_t leftKind) {
        if (cache.centre != r.creatureId || !cache.known) {
            cache = {r.creatureId, findIn(subscriptionTable.map, r.creatureId), true};
        }
        if (SubscriptionMap* subscriptions = cache.subscriptions) {
            const uint64_t mask = subscriptions->maskOf(r.otherId);
            for (const SubscriptionMap::Entry& entry : subscriptions->order) {
                if (subscriptions->holds(entry, r.otherId, mask) && subscriptions->forget(entry, r.otherId)) {
                    deliveries.push_back({entry.id, &entry.record->callback, leftKind, r.otherId, r.pos});
                    if (leftKind == 7) {
                        recheckIfStale(entry.range, false);
                    }
                }
            }
        }
    };
    // Only what is near enters: a check of the same tick may have dropped
    // the thing already (see cases 1, 3 and 5).
    auto isNear = [&](auto& proximity) {
        const IdSet* near = findIn(proximity.map, r.creatureId);
        return near && near->holds(r.otherId);
    };
    switch (r.kind) {
    case 0: addNear(creatureProximity, creatureWatchers, r.otherId); break;
    case 1:
        // What leaves the near set leaves every range. Mostly the check that
        // dropped the creature also had it leave; but a check of the same
        // tick that still found it within range (it died meanwhile) may have
        // had it enter after that check read what the subscriptions knew, and
        // no later check measures what is not near.
        if (removeNear(creatureProximity, creatureWatchers, r.otherId)) {
            leaveEveryRange(creatureSubscriptions, creatureCache, 7);
        }
        break;
    case 2: addNear(itemProximity, itemWatchers, r.otherId); break;
    case 3:
        // The same for an item picked up or deleted during the tick.
        if (removeNear(itemProximity, itemWatchers, r.otherId)) {
            leaveEveryRange(itemSubscriptions, itemCache, 9);
        }
        break;
    case 4: addNear(tileProximity, tileWatchers, r.pos); break;
    case 5:
        // The same for a tile position the centre moved far from.
        if (removeNear(tileProximity, tileWatchers, r.pos)) {
            if (const auto* subscriptions = findIn(tileSubscriptions.map, r.creatureId)) {
                for (const auto& [id, info] : *subscriptions) {
                    if (auto* inside = findIn(tileInRange.map, id); inside && inside->erase(r.pos) != 0) {
                        deliveries.push_back({id, &info.callback, 11, info.tileTypeId, r.pos});
                    }
                }
            }
        }
        break;
    case 6:
        if (!isNear(creatureProximity)) {
            break;
        }
        if (const SubscriptionMap::Entry* entry = entryOf(creatureSubscriptions, creatureCache)) {
            if (creatureCache.subscriptions->tell(*entry, r.otherId)) {
                deliver(entry->record->callback);
                recheckIfStale(entry->range, true);
            }
        }
        break;
    case 7:
        if (const SubscriptionMap::Entry* entry = entryOf(creatureSubscriptions, creatureCache)) {
            if (creatureCache.subscriptions->forget(*entry, r.otherId)) {
                deliver(entry->record->callback);
                recheckIfStale(entry->range, false);
            }
        }
        break;
    case 8:
        if (!isNear(itemProximity)) {
            break;
        }
        if (const SubscriptionMap::Entry* entry = entryOf(itemSubscriptions, itemCache)) {
            itemCache.subscriptions->tell(*entry, r.otherId);
            deliver(entry->record->callback);
        }
        break;
    case 9:
        if (const SubscriptionMap::Entry* entry = entryOf(itemSubscriptions, itemCache)) {
            itemCache.subscriptions->forget(*entry, r.otherId);
            deliver(entry->record->callback);
        }
        break;
    case 10:
        if (const auto* near = findIn(tileProximity.map, r.creatureId); !near || near->count(r.pos) == 0) {
            break;
        }
        if (const auto* callback = tileCallbackOf()) {
            tileInRange.map[r.subscriptionId].insert(r.pos);
            deliver(*callback);
        }
        break;
    case 11:
        if (const auto* callback = tileCallbackOf()) {
            tileInRange.map[r.subscriptionId].erase(r.pos);
            deliver(*callback);
        }
        break;
    default: break;
    }
}

std::unique_ptr<HexEvent> HexProximityDetector::makeDeliveryEvent(const Delivery& delivery) {
    switch (delivery.kind) {
    case 6: return HexEvent::makeCreatureEnterProximityEvent(delivery.otherId);
    case 7: return HexEvent::makeCreatureLeftProximityEvent(delivery.otherId);
    case 8: return HexEvent::makeItemEnterProximityEvent(delivery.otherId);
    case 9: return HexEvent::makeItemLeftProximityEvent(delivery.otherId);
    case 10: return HexEvent::makeTileEnterProximityEvent(delivery.pos, delivery.otherId);
    default: return HexEvent::makeTileLeftProximityEvent(delivery.pos, delivery.otherId);
    }
}

// ---------------------------------------------------------------- workers

bool HexProximityDetector::getRequestsFromQueue(std::vector<ProximityRequestDef>& requests, std::size_t index) {
    // Every signal goes out with the queue lock released, so that the woken
    // thread does not block on it at once.
    auto lock = brief_lock::lock(queueMutex);
    if (!requests.empty()) {
        pendingRequests -= static_cast<int32_t>(requests.size());
        requests.clear();
        if (pendingRequests == 0) {
            lock.unlock();
            emptySignal.notify_all();
            brief_lock::relock(lock);
        }
    }
    WorkerWake& wake = wakes[index];
    while ((requestHead == requestQueue.size() || tickHolding) && running) {
        // Only the one who takes this worker off the sleepers' list sets
        // woken, so a spurious return from the wait changes nothing.
        sleepingWorkers.push_back(index);
        wake.signal.wait(lock, [&] { return wake.woken || !running; });
        if (wake.woken) {
            wake.woken = false;
        } else {
            std::erase(sleepingWorkers, index); // stopping
        }
    }
    if (!running) {
        return false;
    }
    WorkerWake* next = takeShare(requests);
    lock.unlock();
    signal(next);
    return true;
}

HexProximityDetector::QueueHold::QueueHold(HexProximityDetector& detector) : detector(detector) {
    std::lock_guard<std::mutex> lock(detector.queueMutex);
    detector.tickHolding = true;
}

HexProximityDetector::QueueHold::~QueueHold() {
    // The requests held back meanwhile go in, and one sleeping worker is
    // woken for what waits; it wakes the next while more wait (takeShare).
    WorkerWake* wake = nullptr;
    {
        std::lock_guard<std::mutex> lock(detector.queueMutex);
        detector.tickHolding = false;
        wake = detector.queueHeldRequestsLocked();
        if (wake == nullptr && detector.requestHead != detector.requestQueue.size()) {
            wake = detector.claimSleeperLocked();
        }
    }
    signal(wake);
}

HexProximityDetector::WorkerWake* HexProximityDetector::takeShare(std::vector<ProximityRequestDef>& requests) {
    // A share of what waits, so that the others find work too, and one lock
    // for many small requests (a step queues one per watcher).
    const std::size_t waiting = requestQueue.size() - requestHead;
    const std::size_t share = std::clamp<std::size_t>(waiting / THREAD_COUNT, 1, MAX_REQUEST_SHARE);
    requests.assign(requestQueue.begin() + static_cast<std::ptrdiff_t>(requestHead),
                    requestQueue.begin() + static_cast<std::ptrdiff_t>(requestHead + share));
    requestHead += share;
    if (requestHead == requestQueue.size()) {
        requestQueue.clear();
        requestHead = 0;
        return nullptr;
    }
    return claimSleeperLocked();
}

void HexProximityDetector::proximityThread(std::size_t index) {
    // A worker is woken on the CPU of the thread that wakes it, most often
    // the main thread's when the machine is busy, and as an ordinary thread
    // it would take that CPU from the main thread at once, holding up the
    // tick for the whole share. As a batch thread it waits for the main
    // thread to sleep or for another CPU to take it; its results are not
    // read before the end-of-tick wait, where the main thread works off what
    // is still queued itself.
    sched_param batch{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &batch);
    // The requests taken are reported done when the next share is taken.
    std::vector<ProximityRequestDef> requests;
    while (getRequestsFromQueue(requests, index)) {
        handleRequests(requests);
    }
}

void HexProximityDetector::handleRequests(const std::vector<ProximityRequestDef>& requests) {
    // The requests' findings are handed over together, in request order, as
    // if one worker had taken the requests one after the other: one hold of
    // the result mutex per share, for which the workers and the main thread
    // contend, instead of one per request. A scan hands over its own findings
    // before it queues its watchers' requests. A run of re-measures goes
    // through remeasureCreatures together.
    std::size_t next = 0;
    while (next < requests.size()) {
        if (requests[next].kind == 1) {
            std::size_t end = next + 1;
            while (end < requests.size() && requests[end].kind == 1) {
                ++end;
            }
            remeasureCreatures(requests.data() + next, end - next);
            next = end;
            continue;
        }
        handleRequest(requests[next]);
        ++next;
    }
    handOver(resultMutex, resultBatches, spareBatches);
}

HexCoord HexProximityDetector::creaturePos(uint64_t creatureId) const {
    return world->getCreatureThreadSafe(creatureId)->getPosThreadSafe();
}

int32_t HexProximityDetector::creatureDistance(const HexCoord& centrePos, const HexCreature* other) {
    if (!other->isAliveThreadSafe()) {
        return FAR_AWAY;
    }
    return centrePos.getDistance2d(other->getPosThreadSafe());
}

void HexProximityDetector::remeasureCreatures(const ProximityRequestDef* requests, std::size_t count) {
    // Each request's centre and other creature, looked up together.
    thread_local std::vector<uint64_t> ids;
    thread_local std::vector<HexCreature*> found;
    ids.resize(2 * count);
    found.resize(2 * count);
    for (std::size_t i = 0; i < count; ++i) {
        ids[2 * i] = requests[i].id;
        ids[2 * i + 1] = requests[i].otherId;
    }
    world->getCreaturesThreadSafe(ids.data(), ids.size(), found.data());
    std::shared_lock<std::shared_mutex> subscriptionsLock(creatureSubscriptions.mutex);
    std::shared_lock<std::shared_mutex> proximityLock(creatureProximity.mutex);
    std::shared_lock<std::shared_mutex> inRangeLock(creatureInRangeMutex);
    for (std::size_t i = 0; i < count; ++i) {
        const int32_t distance = creatureDistance(found[2 * i]->getPosThreadSafe(), found[2 * i + 1]);
        if (requests[i].step == RECHECK_PAIR) {
            addCreatureToProximityLocked(requests[i].id, requests[i].otherId, distance);
        }
        if (const SubscriptionMap* subscriptions = findIn(creatureSubscriptions.map, requests[i].id)) {
            compareWithSubscriptions(*subscriptions, requests[i].id, requests[i].otherId, distance, 6, 7);
        }
    }
}

int32_t HexProximityDetector::itemDistance(const HexCoord& centrePos, uint64_t itemId) const {
    const HexItem* item = world->getItemThreadSafe(itemId);
    std::shared_lock<std::shared_mutex> lock(itemPositionMutex);
    return itemDistanceLocked(centrePos, itemId, item);
}

int32_t HexProximityDetector::itemDistanceLocked(const HexCoord& centrePos, uint64_t itemId,
                                                 const HexItem* item) const {
    if (item->getProperty(HexItem::VALID) != 1) {
        return FAR_AWAY;
    }
    auto found = itemPositions.find(itemId);
    return found != itemPositions.end() ? centrePos.getDistance2d(found->second) : FAR_AWAY;
}

void HexProximityDetector::handleRequest(const ProximityRequestDef& request) {
    switch (request.kind) {
    case 0:
        checkCreatureProximities(request.id, request.pos, request.direction, request.step, request.ofRound,
                                 request.withoutCreatures);
        break;
    case 1: remeasureCreatures(&request, 1); break;
    case 2: {
        const int32_t distance = itemDistance(creaturePos(request.id), request.otherId);
        std::shared_lock<std::shared_mutex> lock(itemSubscriptions.mutex);
        checkItemProximity(request.id, request.otherId, distance);
        break;
    }
    case 3: {
        const int32_t distance = creaturePos(request.id).getDistance2d(request.pos);
        std::shared_lock<std::shared_mutex> lock(tileSubscriptions.mutex);
        checkTileProximity(request.id, request.pos, distance);
        break;
    }
    case 4:
    case 5: {
        std::shared_lock<std::shared_mutex> searchLock(searchMutex);
        auto& subscriptions = request.kind == 4 ? itemSubscriptions.mutex : tileSubscriptions.mutex;
        std::shared_lock<std::shared_mutex> lock(subscriptions);
        for (const HexCoord2d& offset : searchArea) {
            HexColumn& column = terrain->getColumn(HexCoord2d(request.pos) + offset);
            if (column.getCreatureActivity() <= 0) {
                continue;
            }
            auto columnLock = column.lockColumn();
            if (request.kind == 4) {
                handleItemCreatureProximity(request.id, column, offset.getModule());
            } else {
                handleTileCreatureProximity(request.pos, request.id, column, offset.getModule());
            }
        }
        break;
    }
    default: break;
    }
}

void HexProximityDetector::checkCreatureProximities(uint64_t c, const HexCoord& pos, HexCoord2d::HexDirection direction,
                                                    int32_t step, bool ofRound, bool withoutCreatures) {
    std::shared_lock<std::shared_mutex> searchLock(searchMutex);
    const std::vector<HexCoord2d>& offsets =
        step == 1 ? searchEdges[static_cast<std::size_t>(direction) % 6] : searchArea;
    std::shared_lock<std::shared_mutex> l1(creatureSubscriptions.mutex), l2(itemSubscriptions.mutex),
        l3(tileSubscriptions.mutex);
    const SubscriptionMap* creatureSubs = findIn(creatureSubscriptions.map, c);
    const SubscriptionMap* itemSubs = findIn(itemSubscriptions.map, c);
    const TileSubscriptionMap* tileSubs = findIn(tileSubscriptions.map, c);
    // Each column is read under its lock and the readings kept; then they are
    // measured against the tables in the same order, with each table lock
    // taken once for the whole scan instead of once for every creature.
    const std::size_t tileCount = tileSubs ? tileSubs->size() : 0;
    thread_local std::vector<ScannedColumn> columns;
    thread_local std::vector<uint64_t> readings;
    columns.clear();
    readings.clear();
    for (const HexCoord2d& offset : offsets) {
        HexColumn& column = terrain->getColumn(HexCoord2d(pos) + offset);
        if (column.getCreatureActivity() <= 0 && column.getItemCount() <= 0 && !tileSubs) {
            continue;
        }
        auto columnLock = column.lockColumn();
        const HexColumn::CreatureSet& creatures = column.getCreatures();
        const std::vector<uint64_t>& recent = column.getRecentCreatures();
        ScannedColumn& scanned = columns.emplace_back();
        scanned.pos = column.getPos();
        scanned.distance = offset.getModule();
        scanned.creatures = creatures.size();
        scanned.recent = recent.size();
        readings.insert(readings.end(), creatures.begin(), creatures.end());
        readings.insert(readings.end(), recent.begin(), recent.end());
        if (itemSubs) {
            const HexColumn::ItemSet& items = column.getItems();
            scanned.items = items.size();
            readings.insert(readings.end(), items.begin(), items.end());
        }
        if (tileSubs) {
            for (const auto& [id, info] : *tileSubs) {
                readings.push_back(column.getHeightsOfType(info.tileTypeId));
            }
        }
    }
    {
        std::shared_lock<std::shared_mutex> roundLock(fullCheckRoundMutex, std::defer_lock);
        if (ofRound) {
            roundLock.lock();
        }
        const IdHashSet* round = ofRound ? &fullCheckRound : nullptr;
        std::shared_lock<std::shared_mutex> p1(creatureProximity.mutex), p2(creatureInRangeMutex),
            p3(itemProximity.mutex), p4(tileProximity.mutex);
        const uint64_t* next = readings.data();
        for (const ScannedColumn& column : columns) {
            const uint64_t* creatures = next;
            const uint64_t* recent = creatures + column.creatures;
            const uint64_t* items = recent + column.recent;
            const uint64_t* masks = items + column.items;
            next = masks + tileCount;
            if (withoutCreatures) {
                // The creatures are the full check's to measure.
            } else if (creatureSubs) {
                handleCreatureProximity(c, creatures, column.creatures, recent, column.recent, column.distance, round);
            } else {
                handleCreatureProximityNoSelf(c, creatures, column.creatures, recent, column.recent, column.distance,
                                              round);
            }
            for (std::size_t i = 0; i < column.items; ++i) {
                addItemToProximityLocked(c, items[i], column.distance);
            }
            if (tileSubs) {
                handleCreatureTileProximity(c, masks, tileCount, column.pos, column.distance);
            }
        }
    }
    if (!withoutCreatures) {
        checkAllCreatureProximities(c);
    }
    checkAllItemProximities(c);
    checkAllTileProximities(c);
    // The scan's findings go ahead of anything the watchers' requests find.
    handOver(resultMutex, resultBatches, spareBatches);
    if (withoutCreatures) {
        return;
    }
    std::vector<ProximityRequestDef> watcherChecks;
    {
        std::shared_lock<std::shared_mutex> lock(creatureWatchers.mutex);
        if (const IdSet* watching = findIn(creatureWatchers.map, c)) {
            watcherChecks.reserve(watching->size());
            for (uint64_t watcher : *watching) {
                watcherChecks.push_back({1, watcher, c, HexCoord(), HexCoord2d::DIRECTION_0, 0});
            }
        }
    }
    if (watcherChecks.empty()) {
        return;
    }
    // Queued in one go, under one lock. The thread that queues them comes
    // back to the queue when its share is done; one sleeping worker is woken
    // to start on them meanwhile, and it wakes the next while more wait
    // (takeShare).
    WorkerWake* wake = nullptr;
    {
        auto lock = brief_lock::lock(queueMutex);
        requestQueue.insert(requestQueue.end(), watcherChecks.begin(), watcherChecks.end());
        pendingRequests += static_cast<int32_t>(watcherChecks.size());
        wake = claimSleeperLocked();
    }
    signal(wake);
}

// Whether a scan of c notes the other creature's side of their pair: not
// when the other's own full check of the same round notes it.
static bool notesOtherSide(const IdHashSet* round, uint64_t c, uint64_t f) {
    return round == nullptr || f == c || round->count(f) == 0;
}

void HexProximityDetector::handleCreatureProximity(uint64_t c, const uint64_t* creatures, std::size_t creatureCount,
                                                   const uint64_t* recent, std::size_t recentCount, int32_t distance,
                                                   const IdHashSet* round) {
    for (std::size_t i = 0; i < creatureCount; ++i) {
        addAndCheckCreatureProximity(c, creatures[i], distance, notesOtherSide(round, c, creatures[i]));
    }
    for (std::size_t i = 0; i < recentCount; ++i) {
        const uint64_t f = recent[i];
        if (creatureSubscriptions.map.count(f) != 0 && notesOtherSide(round, c, f)) {
            addCreatureToProximityLocked(f, c, distance);
        }
        addCreatureToProximityLocked(c, f, distance);
    }
}

void HexProximityDetector::addAndCheckCreatureProximity(uint64_t c, uint64_t f, int32_t distance, bool otherSide) {
    if (otherSide && creatureSubscriptions.map.count(f) != 0 && addCreatureToProximityLocked(f, c, distance)) {
        checkCreatureProximityLocked(f, c, distance);
    }
    if (addCreatureToProximityLocked(c, f, distance)) {
        checkCreatureProximityLocked(c, f, distance);
    }
}

void HexProximityDetector::handleCreatureProximityNoSelf(uint64_t c, const uint64_t* creatures,
                                                         std::size_t creatureCount, const uint64_t* recent,
                                                         std::size_t recentCount, int32_t distance,
                                                         const IdHashSet* round) {
    for (std::size_t i = 0; i < creatureCount; ++i) {
        const uint64_t f = creatures[i];
        if (notesOtherSide(round, c, f) && creatureSubscriptions.map.count(f) != 0 &&
            addCreatureToProximityLocked(f, c, distance)) {
            checkCreatureProximityLocked(f, c, distance);
        }
    }
    for (std::size_t i = 0; i < recentCount; ++i) {
        const uint64_t f = recent[i];
        if (notesOtherSide(round, c, f) && creatureSubscriptions.map.count(f) != 0) {
            addCreatureToProximityLocked(f, c, distance);
        }
    }
}

void HexProximityDetector::handleCreatureTileProximity(uint64_t c, const uint64_t* masks, std::size_t maskCount,
                                                       const HexCoord2d& where, int32_t distance) {
    if (distance > searchRadius) {
        return;
    }
    for (std::size_t i = 0; i < maskCount; ++i) {
        uint64_t mask = masks[i];
        while (mask != 0) {
            const int height = __builtin_ctzll(mask);
            mask &= mask - 1;
            addTileToProximityLocked(c, HexCoord(where.q, where.r, height), distance);
        }
    }
}

void HexProximityDetector::handleItemCreatureProximity(uint64_t itemId, HexColumn& column, int32_t distance) {
    for (uint64_t f : column.getCreatures()) {
        if (itemSubscriptions.map.count(f) != 0) {
            addItemToProximity(f, itemId, distance);
            checkItemProximity(f, itemId, distance);
        }
    }
}

void HexProximityDetector::handleTileCreatureProximity(const HexCoord& pos, uint64_t typeValue, HexColumn& column,
                                                       int32_t distance) {
    for (uint64_t f : column.getCreatures()) {
        const TileSubscriptionMap* subscriptions = findIn(tileSubscriptions.map, f);
        if (!subscriptions) {
            continue;
        }
        for (const auto& [id, info] : *subscriptions) {
            if (info.tileTypeId == typeValue) {
                addTileToProximity(f, pos, distance);
                checkTileProximity(f, pos, distance);
            }
        }
    }
}

bool HexProximityDetector::addCreatureToProximityLocked(uint64_t centreId, uint64_t otherId, int32_t distance) {
    if (distance > searchRadius) {
        return false;
    }
    const IdSet* near = findIn(creatureProximity.map, centreId);
    if (!near || near->count(otherId) != 0) {
        return false;
    }
    queueResult({0, centreId, 0, otherId, HexCoord()});
    return true;
}

bool HexProximityDetector::addItemToProximity(uint64_t centreId, uint64_t itemId, int32_t distance) {
    if (distance > searchRadius) {
        return false;
    }
    std::shared_lock<std::shared_mutex> lock(itemProximity.mutex);
    return addItemToProximityLocked(centreId, itemId, distance);
}

bool HexProximityDetector::addItemToProximityLocked(uint64_t centreId, uint64_t itemId, int32_t distance) {
    if (distance > searchRadius) {
        return false;
    }
    const IdSet* near = findIn(itemProximity.map, centreId);
    if (!near || near->count(itemId) != 0) {
        return false;
    }
    queueResult({2, centreId, 0, itemId, HexCoord()});
    return true;
}

bool HexProximityDetector::addTileToProximity(uint64_t centreId, const HexCoord& pos, int32_t distance) {
    if (distance > searchRadius) {
        return false;
    }
    std::shared_lock<std::shared_mutex> lock(tileProximity.mutex);
    return addTileToProximityLocked(centreId, pos, distance);
}

bool HexProximityDetector::addTileToProximityLocked(uint64_t centreId, const HexCoord& pos, int32_t distance) {
    if (distance > searchRadius) {
        return false;
    }
    const PosSet* near = findIn(tileProximity.map, centreId);
    if (!near || near->count(pos) != 0) {
        return false;
    }
    queueResult({4, centreId, 0, 0, pos});
    return true;
}

void HexProximityDetector::compareWithSubscriptions(const SubscriptionMap& subscriptions, uint64_t centreId,
                                                    uint64_t otherId, int32_t distance, uint32_t enterKind,
                                                    uint32_t leftKind) {
    const uint64_t mask = subscriptions.maskOf(otherId);
    for (const SubscriptionMap::Entry& subscription : subscriptions.order) {
        const bool had = subscriptions.holds(subscription, otherId, mask);
        if (had && subscription.range < distance) {
            queueResult({leftKind, centreId, subscription.id, otherId, HexCoord()});
        } else if (!had && subscription.range >= distance) {
            queueResult({enterKind, centreId, subscription.id, otherId, HexCoord()});
        }
    }
}

void HexProximityDetector::checkCreatureProximityLocked(uint64_t centreId, uint64_t otherId, int32_t distance) {
    if (const SubscriptionMap* subscriptions = findIn(creatureSubscriptions.map, centreId)) {
        compareWithSubscriptions(*subscriptions, centreId, otherId, distance, 6, 7);
    }
}

void HexProximityDetector::checkItemProximity(uint64_t centreId, uint64_t itemId, int32_t distance) {
    const SubscriptionMap* subscriptions = findIn(itemSubscriptions.map, centreId);
    if (!subscriptions) {
        return;
    }
    std::shared_lock<std::shared_mutex> lock(itemInRangeMutex);
    compareWithSubscriptions(*subscriptions, centreId, itemId, distance, 8, 9);
}

void HexProximityDetector::checkTileProximity(uint64_t centreId, const HexCoord& pos, int32_t distance) {
    const TileSubscriptionMap* subscriptions = findIn(tileSubscriptions.map, centreId);
    if (!subscriptions) {
        return;
    }
    const uint64_t typeNow = terrain->getTile(pos).getTypeId();
    std::shared_lock<std::shared_mutex> lock(tileInRange.mutex);
    for (const auto& [id, info] : *subscriptions) {
        const bool out = info.range < distance || info.tileTypeId != typeNow;
        const PosSet* inside = findIn(tileInRange.map, id);
        const bool had = inside && inside->count(pos) != 0;
        if (had && out) {
            queueResult({11, centreId, id, info.tileTypeId, pos});
        } else if (!had && !out) {
            queueResult({10, centreId, id, info.tileTypeId, pos});
        }
    }
}

void HexProximityDetector::checkAllCreatureProximities(uint64_t centreId) {
    if (!hasProximityEntry(creatureProximity, centreId)) {
        return; // without subscriptions of the kind nothing is read of the creature
    }
    const HexCoord centrePos = creaturePos(centreId);
    std::shared_lock<std::shared_mutex> lock(creatureProximity.mutex);
    const IdSet* near = findIn(creatureProximity.map, centreId);
    if (!near || near->empty()) {
        return;
    }
    // Everything near is looked up at once, and compared under one hold of
    // the in-range lock.
    thread_local std::vector<HexCreature*> found;
    found.resize(near->size());
    world->getCreaturesThreadSafe(std::to_address(near->begin()), near->size(), found.data());
    const SubscriptionMap* subscriptions = findIn(creatureSubscriptions.map, centreId);
    std::shared_lock<std::shared_mutex> inRangeLock(creatureInRangeMutex);
    std::size_t index = 0;
    for (uint64_t other : *near) {
        const int32_t distance = creatureDistance(centrePos, found[index++]);
        if (subscriptions) {
            compareWithSubscriptions(*subscriptions, centreId, other, distance, 6, 7);
        }
        if (distance > searchRadius) {
            queueResult({1, centreId, 0, other, HexCoord()});
        }
    }
}

void HexProximityDetector::checkAllItemProximities(uint64_t centreId) {
    if (!hasProximityEntry(itemProximity, centreId)) {
        return; // without subscriptions of the kind nothing is read of the creature
    }
    const HexCoord centrePos = creaturePos(centreId);
    std::shared_lock<std::shared_mutex> lock(itemProximity.mutex);
    const IdSet* near = findIn(itemProximity.map, centreId);
    if (!near || near->empty()) {
        return;
    }
    // The loot of a long fight lies near many creatures, and each of their
    // steps measures all of it: everything near is looked up at once,
    // measured under one hold of the position lock and compared under one
    // hold of the in-range lock, as for creatures, instead of taking three
    // locks for every item.
    const std::size_t count = near->size();
    thread_local std::vector<HexItem*> found;
    thread_local std::vector<int32_t> distances;
    found.resize(count);
    distances.resize(count);
    world->getItemsThreadSafe(std::to_address(near->begin()), count, found.data());
    {
        std::shared_lock<std::shared_mutex> positionLock(itemPositionMutex);
        std::size_t index = 0;
        for (uint64_t item : *near) {
            distances[index] = itemDistanceLocked(centrePos, item, found[index]);
            ++index;
        }
    }
    const SubscriptionMap* subscriptions = findIn(itemSubscriptions.map, centreId);
    std::shared_lock<std::shared_mutex> inRangeLock(itemInRangeMutex);
    std::size_t index = 0;
    for (uint64_t item : *near) {
        const int32_t distance = distances[index++];
        if (subscriptions) {
            compareWithSubscriptions(*subscriptions, centreId, item, distance, 8, 9);
        }
        if (distance > searchRadius) {
            queueResult({3, centreId, 0, item, HexCoord()});
        }
    }
}

void HexProximityDetector::checkAllTileProximities(uint64_t centreId) {
    if (!hasProximityEntry(tileProximity, centreId)) {
        return; // without subscriptions of the kind nothing is read of the creature
    }
    const HexCoord centrePos = creaturePos(centreId);
    std::shared_lock<std::shared_mutex> lock(tileProximity.mutex);
    const PosSet* near = findIn(tileProximity.map, centreId);
    if (!near) {
        return;
    }
    for (const HexCoord& pos : *near) {
        const int32_t distance = centrePos.getDistance2d(pos);
        checkTileProximity(centreId, pos, distance);
        if (distance > searchRadius) {
            queueResult({5, centreId, 0, 0, pos});
        }
    }
}
