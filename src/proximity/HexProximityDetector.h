// The proximity service of a server world: it tells a subscriber when
// creatures, items, or tiles of one type come within a range (a column
// distance, heights ignored) of a given creature and when they leave again.
// Bus events (creature moves and removals, items placed and removed, tile
// types changed) and new subscriptions become requests in a work queue; four
// worker threads turn them into results; at the next TICK_EVENT the main
// thread applies the results to the tables and calls the subscribers, one tick
// after the change (two after a new subscription, whose full check is queued
// at the first tick handling after it).
//
// Each centre creature with subscriptions of a kind has a proximity set of
// what lies within the search radius of it; the watchers tables are its
// reverse, and the in-range masks (one table per centre and kind, a bit per
// subscription) hold per subscription what it was told of.
// Workers only read the tables and the world and queue results; every table
// change happens on the main thread.
//
// Threads: the bus handlers, subscribe and unsubscribe, the tick handler,
// waitEmptyQueue and stop run on the main thread; proximityThread on the four
// workers. While it waits for the queue to empty, the main thread takes
// shares of the queued requests and carries them out as a worker would,
// reading the tables only; while the tick handler applies results, the
// workers take no new share. Lock order, outermost first: the search lock;
// the subscriptions locks (creature, item, tile); a terrain column's lock; the proximity,
// watchers and in-range locks in the tick handler's order; the full-check
// mutex; the queue and result mutexes. Callbacks run after the tick handler
// released every table lock, so they may subscribe, unsubscribe or change the
// world; a subscription dropped during delivery hears nothing more.
#pragma once

#include "geometry/HexCoord.h"
#include "proximity/IdHashSet.h"
#include "proximity/IdKeyedTable.h"
#include "proximity/NearIdSet.h"
#include "proximity/RecentPeak.h"
#include "proximity/SortedIdSet.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class EventSubscription;
class HexColumn;
class HexCreature;
class HexItem;
class HexEvent;
class HexTerrain;
class HexWorld;

class HexProximityDetector {
public:
    using ProximityCallback = std::function<void(HexEvent*)>;

    static constexpr int32_t INITIAL_SEARCH_RADIUS = 15;
    // The search area grows with the square of the largest range ever asked
    // for; ranges beyond this radius see only what lies within it.
    static constexpr int32_t MAX_SEARCH_RADIUS = 48;
    static constexpr int32_t FAR_AWAY = 2147483647; // distance of what cannot be measured
    // The step of a re-measure request that also puts the creature back
    // in its centre's near set when it stands within the search radius.
    static constexpr int32_t RECHECK_PAIR = 1;
    static constexpr int THREAD_COUNT = 4;
    static constexpr std::size_t MAX_REQUEST_SHARE = 32; // requests a worker takes at once, at most

    struct TileProximityInfo {
        uint64_t tileTypeId = 0; // the watched tile type
        int32_t range = 0;
        std::shared_ptr<ProximityCallback> callback;
    };

    // One queued piece of work; unused fields are zero.
    struct ProximityRequestDef {
        uint32_t kind = 0;    // 0 creature moved or full check, 1 re-measure a creature, 2 re-measure an item,
                              // 3 re-measure a tile, 4 item placed, 5 tile type changed
        uint64_t id = 0;      // creature, centre creature, item, or the new tile type (kind 5)
        uint64_t otherId = 0; // the other creature or item (kinds 1, 2)
        HexCoord pos;
        HexCoord2d::HexDirection direction = HexCoord2d::DIRECTION_0;
        // Columns moved; FAR_AWAY for a full check; RECHECK_PAIR for a kind 1
        // that also puts the creature back in the near set.
        int32_t step = 0;
        // A full check of the round that a tick queues together (see
        // fullCheckRound).
        bool ofRound = false;
        // A scan whose creature news a full check of its creature brings
        // instead: it measures only items and tiles.
        bool withoutCreatures = false;
    };

    // One finding of a worker, applied on the main thread. A crowd's first
    // ticks hold millions of these at once: the kind sits
    // behind the position, where it fills what would be padding, so that a
    // record takes 40 bytes instead of 48. Made in the order kind, centre,
    // subscription, other, position.
    struct ProximityResultDef {
        uint64_t creatureId = 0;     // the centre creature
        uint64_t subscriptionId = 0;
        uint64_t otherId = 0;        // creature id, item id, or the watched tile type
        HexCoord pos;                // tile kinds only
        uint32_t kind = 0; // 0-5 add/remove creature, item, tile in proximity; 6-11 enter/leave a subscription

        ProximityResultDef() = default;
        ProximityResultDef(uint32_t kind, uint64_t creatureId, uint64_t subscriptionId, uint64_t otherId,
                           const HexCoord& pos)
            : creatureId(creatureId), subscriptionId(subscriptionId), otherId(otherId), pos(pos), kind(kind) {}
    };

    // Subscribes to the bus and starts the workers.
    explicit HexProximityDetector(HexWorld* world);
    virtual ~HexProximityDetector();
    HexProximityDetector(const HexProximityDetector&) = delete;
    HexProximityDetector& operator=(const HexProximityDetector&) = delete;

    // Main thread. The first events of a subscription come two ticks later.
    std::unique_ptr<EventSubscription> subscribeToCreatureProximityEvent(uint64_t creatureId, int32_t range,
                                                                        ProximityCallback callback);
    std::unique_ptr<EventSubscription> subscribeToItemProximityEvent(uint64_t creatureId, int32_t range,
                                                                    ProximityCallback callback);
    std::unique_ptr<EventSubscription> subscribeToTileProximityEvent(uint64_t creatureId, uint64_t tileTypeId,
                                                                    int32_t range, ProximityCallback callback);
    // The handles' unsubscribe functions; no LEFT event follows.
    void unsubscribeToCreatureProximityEvent(uint64_t creatureId, uint64_t subscriptionId);
    void unsubscribeToItemProximityEvent(uint64_t creatureId, uint64_t subscriptionId);
    void unsubscribeToTileProximityEvent(uint64_t creatureId, uint64_t tileTypeId, uint64_t subscriptionId);

    // Blocks until every queued request is worked off (or the detector stopped).
    void waitEmptyQueue();
    // Queues the requests held back and waits, without taking any of them,
    // until the workers have worked off every queued request: true then,
    // false when the limit passed first or the detector stopped.
    bool waitForWorkers(std::chrono::milliseconds limit);
    // Ends the workers; idempotent.
    void stop();
    void reportRequestDone();
    void reportRequestsDone(int32_t count);
    void printDebugInfo() {}

    int32_t getSearchRadius() const;

    // Main thread: how many results the detector's reused buffers can hold
    // between ticks (deliveries, and the emptied batches waiting for the
    // workers). A burst's capacity is freed within a few seconds of it.
    std::size_t getRetainedResultCapacity() const;

    // Bus handlers.
    void processUpdatePosEvent(HexEvent* event);
    void processItemPlacedEvent(HexEvent* event);
    void processItemRemovedEvent(HexEvent* event);
    void processCreatureRemovedEvent(HexEvent* event);
    void processTileTypeUpdateEvent(HexEvent* event);
    void processTickEvent(HexEvent* event);

private:
    static constexpr uint32_t NO_BIT = 64;
    struct RangedCallback {
        int32_t range = 0;
        std::shared_ptr<ProximityCallback> callback;
        // The subscription's bit in its centre's in-range masks, given when
        // it comes and held until it goes; NO_BIT when the centre's 64 bits
        // are all taken.
        uint32_t bit = NO_BIT;
        // What the subscription was told of, and not yet of its leaving,
        // when it has no bit; guarded by the kind's in-range lock.
        IdHashSet inRange;
    };
    // The creature or item subscriptions of one centre creature. A check
    // compares with them in the order the map iterates them; `order` lists
    // them so, rebuilt whenever one comes or goes, so that the workers walk a
    // flat array instead of the map's nodes.
    struct SubscriptionMap {
        struct Entry {
            uint64_t id;
            int32_t range;
            uint32_t bit;           // the record's bit
            RangedCallback* record; // in `records`, whose nodes do not move
        };
        std::unordered_map<uint64_t, RangedCallback> records;
        std::vector<Entry> order;
        // What each subscription with a bit was told of and not yet of its
        // leaving, for all of them at once: a thing's mask holds the bits of
        // those told of it, and a thing none of them holds has no entry. A
        // check of a thing against every subscription of its centre so reads
        // one slot, where a set per subscription cost a cold line each.
        // Guarded by the kind's in-range lock; never walked but to clear
        // the bit of a subscription that goes.
        IdKeyedTable<uint64_t> inRange;
        uint64_t usedBits = 0; // the bits the records hold

        void reorder();
        // Gives the record the lowest free bit, if any.
        void giveBit(RangedCallback& record);
        // Clears the record's bit from every mask and frees it.
        void dropBit(const RangedCallback& record);
        // Whether the subscription was told of the thing and not yet of its leaving.
        bool holds(const Entry& entry, uint64_t thing, uint64_t mask) const {
            return entry.bit != NO_BIT ? ((mask >> entry.bit) & 1) != 0 : entry.record->inRange.count(thing) != 0;
        }
        // The thing's mask, 0 when no subscription holds it.
        uint64_t maskOf(uint64_t thing) const {
            const uint64_t* mask = inRange.find(thing);
            return mask ? *mask : 0;
        }
        // Notes that the subscription was told of the thing; false when it knew.
        bool tell(const Entry& entry, uint64_t thing);
        // Notes that the subscription was told of the thing's leaving; false
        // when it did not hold it.
        bool forget(const Entry& entry, uint64_t thing);
    };
    template <typename Map>
    struct Table {
        mutable std::shared_mutex mutex;
        Map map;
    };
    using IdSet = NearIdSet;
    using PosSet = std::set<HexCoord>;
    using TileSubscriptionMap = std::map<uint64_t, TileProximityInfo>;
    // A callback to run once the tables are released, with what its event will say.
    // Laid out as a result is, in 40 bytes; made in the order subscription,
    // callback, kind, other, position.
    struct Delivery {
        uint64_t subscriptionId;
        // The subscription's own callback, which lives as long as the
        // subscription: a delivery whose subscription was dropped meanwhile
        // is skipped before it is read. Copying the pointer instead paid two
        // atomic counts per delivery.
        const std::shared_ptr<ProximityCallback>* callback;
        uint64_t otherId; // creature id, item id, or the watched tile type
        HexCoord pos;     // tile kinds only
        uint32_t kind;    // the result kind, 6-11

        Delivery(uint64_t subscriptionId, const std::shared_ptr<ProximityCallback>* callback, uint32_t kind,
                 uint64_t otherId, const HexCoord& pos)
            : subscriptionId(subscriptionId), callback(callback), otherId(otherId), pos(pos), kind(kind) {}
    };

    // Search area.
    void calculateSearchCoords();
    void growSearchRadius(int32_t range);

    // Requests and results. queueRequests queues under one hold of the
    // queue mutex and wakes a worker after it.
    void queueRequests(const ProximityRequestDef* requests, std::size_t count);
    // A sleeping worker's own wake-up, set by the thread that wakes it. Each
    // worker sleeps on a condition variable of its own: with one shared by
    // all, a signal could hold its sender until a worker signalled before
    // had run.
    struct WorkerWake {
        std::condition_variable signal;
        bool woken = false; // guarded by queueMutex
    };
    // Moves the held requests into the queue; the queue mutex is held. When
    // requests came and every worker sleeps, one is taken off the sleepers'
    // list and returned, for the caller to signal once it released the mutex.
    WorkerWake* queueHeldRequestsLocked();
    // Takes one worker off the sleepers' list, if one sleeps; the queue mutex is held.
    WorkerWake* claimSleeperLocked();
    // Removes the creature scans waiting in the queue whose creatures the
    // last round of full checks measures, or leaves them only items and
    // tiles to measure when their creatures watch those; main thread, with
    // the queue mutex held, before the round's checks are queued.
    void dropScansOfRoundLocked();
    // Signals a claimed worker (none when null), with the queue mutex released.
    static void signal(WorkerWake* wake);
    // While the tick handler applies results, the workers take no new share
    // of the queue (tickHolding); when the hold ends, the held requests are
    // queued and one sleeping worker is woken for what waits.
    class QueueHold {
    public:
        explicit QueueHold(HexProximityDetector& detector);
        ~QueueHold();
        QueueHold(const QueueHold&) = delete;
        QueueHold& operator=(const QueueHold&) = delete;

    private:
        HexProximityDetector& detector;
    };
    // The main thread takes shares of the queued requests and handles them
    // until none waits, then, when untilDone, waits for those still being
    // handled; lock holds the queue mutex.
    void workOffQueue(std::unique_lock<std::mutex>& lock, bool untilDone);
    void queueResult(const ProximityResultDef& result);
    void proximityThread(std::size_t index);
    // Waits for work and takes a share of the queued requests, in queue order;
    // false once the detector stops. The requests it took before are
    // reported done in the same hold of the queue mutex. index names the
    // worker's wake-up.
    bool getRequestsFromQueue(std::vector<ProximityRequestDef>& requests, std::size_t index);
    void handleRequests(const std::vector<ProximityRequestDef>& requests);
    void handleRequest(const ProximityRequestDef& request);
    // Carries out a run of requests of kind 1 (re-measure a creature) with
    // one look-up of all their creatures and one hold of the locks; the
    // findings are kept in request order for handleRequests to hand over.
    void remeasureCreatures(const ProximityRequestDef* requests, std::size_t count);
    // Takes a share of the queued requests, for a worker or for the main
    // thread while it waits; the queue mutex is held. When requests are left,
    // a sleeping worker is claimed and returned, for the caller to signal
    // once it released the mutex.
    WorkerWake* takeShare(std::vector<ProximityRequestDef>& requests);
    // The subscriptions of the centre named by the last result, found once
    // for a run of results of one centre.
    struct SubscriptionCache {
        uint64_t centre = 0;
        SubscriptionMap* subscriptions = nullptr;
        bool known = false; // whether `subscriptions` was looked up for `centre`
    };
    // Applies a batch of a tick's results in their order with every table
    // lock held, and lists the callbacks to run in the same order; a run of
    // applications ends with settleSets, before the locks go.
    void applyResults(const std::vector<ProximityResultDef>& results, std::vector<Delivery>& deliveries);
    // Empties the applied batches and hands them back to the workers, less
    // what a burst left behind.
    void returnBatches(std::vector<std::vector<ProximityResultDef>>& results);
    // Has the allocator give pages back once a large burst has passed.
    void giveBackAfterBurst();
    void settleSets();
    // Starts loading what applying a result of another centre reads first.
    void prefetchCentre(const ProximityResultDef& result) const;
    void processProximityResult(const ProximityResultDef& result, SubscriptionCache& creatureCache,
                                SubscriptionCache& itemCache, std::vector<Delivery>& deliveries);
    static std::unique_ptr<HexEvent> makeDeliveryEvent(const Delivery& delivery);

    // Worker checks.
    // ofRound: a full check of a round (see fullCheckRound);
    // withoutCreatures: a scan of items and tiles only.
    void checkCreatureProximities(uint64_t creatureId, const HexCoord& pos, HexCoord2d::HexDirection direction,
                                  int32_t step, bool ofRound, bool withoutCreatures);
    // A scan's reading of one column, taken under the column's lock: how
    // many of its creatures, recent creatures and items follow in the
    // readings, then one height mask per tile subscription of the scanner.
    struct ScannedColumn {
        HexCoord2d pos;
        int32_t distance = 0;
        std::size_t creatures = 0;
        std::size_t recent = 0;
        std::size_t items = 0;
    };
    // These run on a scan's readings with the creature subscriptions lock
    // and the creature proximity, creature in-range, item proximity and tile
    // proximity locks held, as do the add and check functions named Locked.
    // round: the creatures whose side of a pair their own full check notes
    // (see fullCheckRound), or null.
    void handleCreatureProximity(uint64_t creatureId, const uint64_t* creatures, std::size_t creatureCount,
                                 const uint64_t* recent, std::size_t recentCount, int32_t distance,
                                 const IdHashSet* round);
    void handleCreatureProximityNoSelf(uint64_t creatureId, const uint64_t* creatures, std::size_t creatureCount,
                                       const uint64_t* recent, std::size_t recentCount, int32_t distance,
                                       const IdHashSet* round);
    void handleCreatureTileProximity(uint64_t creatureId, const uint64_t* masks, std::size_t maskCount,
                                     const HexCoord2d& column, int32_t distance);
    void handleItemCreatureProximity(uint64_t itemId, HexColumn& column, int32_t distance);
    void handleTileCreatureProximity(const HexCoord& pos, uint64_t typeValue, HexColumn& column, int32_t distance);
    bool addItemToProximity(uint64_t centreId, uint64_t itemId, int32_t distance);
    bool addTileToProximity(uint64_t centreId, const HexCoord& pos, int32_t distance);
    bool addCreatureToProximityLocked(uint64_t centreId, uint64_t otherId, int32_t distance);
    bool addItemToProximityLocked(uint64_t centreId, uint64_t itemId, int32_t distance);
    bool addTileToProximityLocked(uint64_t centreId, const HexCoord& pos, int32_t distance);
    void checkCreatureProximityLocked(uint64_t centreId, uint64_t otherId, int32_t distance);
    // otherSide: whether to note the other creature's side of the pair too.
    void addAndCheckCreatureProximity(uint64_t centreId, uint64_t otherId, int32_t distance, bool otherSide);
    void checkItemProximity(uint64_t centreId, uint64_t itemId, int32_t distance);
    // The body of both checks, with the subscriptions and the in-range lock held.
    void compareWithSubscriptions(const SubscriptionMap& subscriptions, uint64_t centreId, uint64_t otherId,
                                  int32_t distance, uint32_t enterKind, uint32_t leftKind);
    void checkTileProximity(uint64_t centreId, const HexCoord& pos, int32_t distance);
    void checkAllCreatureProximities(uint64_t centreId);
    void checkAllItemProximities(uint64_t centreId);
    void checkAllTileProximities(uint64_t centreId);
    // Distances measured from the centre's current position; FAR_AWAY for a
    // creature that is not alive or an item that is not on the terrain.
    static int32_t creatureDistance(const HexCoord& centrePos, const HexCreature* other);
    int32_t itemDistance(const HexCoord& centrePos, uint64_t itemId) const;
    // The same for an item already looked up, under itemPositionMutex.
    int32_t itemDistanceLocked(const HexCoord& centrePos, uint64_t itemId, const HexItem* item) const;
    HexCoord creaturePos(uint64_t creatureId) const;

    // The bodies of the subscribe and unsubscribe operations.
    void storeSubscription(uint32_t kind, uint64_t creatureId, uint64_t subscriptionId, uint64_t tileTypeId,
                           int32_t range, std::shared_ptr<ProximityCallback> callback);
    void removeSubscription(uint32_t kind, uint64_t creatureId, uint64_t subscriptionId);
    // Ends every subscription centred on the creature (it was destroyed);
    // their handles' later unsubscribing finds nothing left to do.
    void dropCentre(uint64_t creatureId);

    // The unsubscribe function of a handle, which does nothing once the detector is gone.
    template <typename Body>
    std::unique_ptr<EventSubscription> makeHandle(Body body);

    HexWorld* world;     // not owned
    HexTerrain* terrain; // not owned
    std::shared_ptr<HexProximityDetector*> lifetime; // handles hold a weak copy
    std::vector<std::unique_ptr<EventSubscription>> busSubscriptions;

    mutable std::shared_mutex searchMutex; // guards searchRadius, searchArea, searchEdges
    int32_t searchRadius = INITIAL_SEARCH_RADIUS;
    std::vector<HexCoord2d> searchArea;
    std::array<std::vector<HexCoord2d>, 6> searchEdges;

    Table<IdKeyedTable<SubscriptionMap>> creatureSubscriptions;
    Table<IdKeyedTable<IdSet>> creatureProximity;
    Table<IdKeyedTable<IdSet>> creatureWatchers;
    mutable std::shared_mutex creatureInRangeMutex; // guards the creature subscriptions' in-range masks and sets
    Table<IdKeyedTable<SubscriptionMap>> itemSubscriptions;
    Table<IdKeyedTable<IdSet>> itemProximity;
    Table<IdKeyedTable<IdSet>> itemWatchers;
    mutable std::shared_mutex itemInRangeMutex; // guards the item subscriptions' in-range masks and sets
    Table<std::unordered_map<uint64_t, TileSubscriptionMap>> tileSubscriptions;
    Table<std::unordered_map<uint64_t, PosSet>> tileProximity;
    Table<std::unordered_map<HexCoord, SortedIdSet>> tileWatchers;
    Table<std::unordered_map<uint64_t, PosSet>> tileInRange;

    // Where the items on the terrain lie, kept from the item events; the item
    // record itself does not say.
    mutable std::shared_mutex itemPositionMutex; // written on the main thread only
    std::unordered_map<uint64_t, HexCoord> itemPositions;

    std::mutex queueMutex; // guards requestQueue, pendingRequests, the wake-ups and running changes
    std::array<WorkerWake, THREAD_COUNT> wakes; // one per worker, by index
    std::vector<std::size_t> sleepingWorkers;   // indexes of the workers waiting for work
    std::condition_variable emptySignal;
    std::vector<ProximityRequestDef> requestQueue; // taken from requestHead on
    std::size_t requestHead = 0;
    // Queued or being processed; changed under queueMutex, read without it
    // when the main thread only asks whether anything is left.
    std::atomic<int32_t> pendingRequests{0};
    std::atomic<bool> running{false};
    bool tickHolding = false; // guarded by queueMutex; see QueueHold
    std::vector<std::thread> workers;

    std::mutex fullCheckMutex;
    std::set<uint64_t> fullCheckCreatures; // wait for the next tick's full check
    // The creatures of the last round of full checks, queued together by a
    // tick. Each check of the round finds every creature within the search
    // radius and notes its own side of each pair; so a check of the round
    // leaves the other creature's side of a pair to that creature's own
    // check when it is of the same round, instead of both checks noting both
    // sides. A crowd's spawn so queues each finding once instead of twice.
    // Written on the main thread when a round is queued; taken after the
    // column locks and before the proximity locks.
    mutable std::shared_mutex fullCheckRoundMutex;
    IdHashSet fullCheckRound;

    mutable std::mutex resultMutex;
    // The findings handed over since the tick took the last ones, a batch
    // per hand-over in hand-over order. A batch is a worker's own buffer,
    // handed over whole: nothing is copied, and no one block grows through
    // a crowd's first tick.
    std::vector<std::vector<ProximityResultDef>> resultBatches;
    // Emptied batches, kept with their capacity for the workers to fill again.
    std::vector<std::vector<ProximityResultDef>> spareBatches;
    // Main thread: the batches the tick handler is applying, traded with
    // resultBatches each tick.
    std::vector<std::vector<ProximityResultDef>> appliedBatches;
    // Main thread: the near and watcher sets that results added to unsorted,
    // by table and key; they are settled before the tick handler lets go of
    // the table locks.
    std::vector<std::pair<IdKeyedTable<IdSet>*, uint64_t>> unsettledSets;
    // Main thread: the tick handler's deliveries, kept between ticks for its capacity.
    std::vector<Delivery> deliveryBuffer;
    // Main thread: pairs whose delivered entry or leaving the positions
    // contradict at the tick, measured again once the table locks go.
    std::vector<ProximityRequestDef> staleChecks;
    // Main thread: how many results recent ticks applied, in how many
    // batches, and the largest batch. The deliveries' buffer, the count of
    // spare batches and each spare's capacity keep no more than those call
    // for: a burst's is freed. A crowd's first tick hands over a batch per
    // full check, thousands of them; their count is forgotten within some
    // 250 ticks, since together they hold hundreds of megabytes.
    RecentPeak resultPeak{8192};
    RecentPeak batchCountPeak{16, 31.0 / 32.0};
    RecentPeak batchSizePeak{1024};
    std::size_t burstResults = 0; // the most results of one tick since the allocator last gave pages back
    // Main thread: the share of requests it works off in waitEmptyQueue.
    std::vector<ProximityRequestDef> mainThreadRequests;
    // Main thread: requests not yet in the queue, because a worker held the
    // queue when they came; they go in with the next request or at the wait.
    std::vector<ProximityRequestDef> heldRequests;

    // Main thread: set while callbacks run, with the subscriptions dropped meanwhile.
    bool delivering = false;
    std::unordered_set<uint64_t> droppedDuringDelivery;
    // Main thread: the callbacks of the subscriptions dropped while callbacks
    // run, kept until they all ran.
    std::vector<std::shared_ptr<ProximityCallback>> retiredCallbacks;
};
