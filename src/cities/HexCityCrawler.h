// The crawler of one city: a thread of its own that crawls, again and again,
// the area the city's inhabitants can reach from the city, cheapest step
// first, over walking steps, doors, ladders and (when the city's definition
// says so) ropes, up to the city's crawl limit. On the way it inspects the
// tiles and queues the tiles, items and creatures that subscribers asked for
// by tile, item and creature list, each with the crawl distance at which it
// was found; the queued findings reach the subscribers on the main thread at
// the next tick. Every position reached keeps the position it came from and
// the kind of step, so that routes to and from the city can be rebuilt from
// the last finished crawl.
//
// Crawl distance: a walking step costs 10000 / walk speed (100 at speed 100),
// a door or ladder step 100, a rope step 500.
//
// A position where a teleporter lies (an item whose ability sends whoever
// steps on it elsewhere, such as the pads before the doors of a connection
// room) is never stepped on: a walker sent on by it could not come back the
// way it went, and the crawl only reaches what an inhabitant can walk to and
// from.
//
// The city owns its crawler, starts it from HexCity::initialize and stops it
// from HexCity::terminate. Users: the farm plot manager, the city creature
// counter and the city task creators (subscriptions), the global creature
// mover (paths).
//
// Threads: the main thread runs initialize, startThread, stop, the destructor,
// the subscriptions, the delivery and the route queries; the crawler thread
// runs crawlThread and everything it calls (crawl, the checks and the
// inspection). The crawler thread never changes the world and posts no
// events. Lock order: while holding resultMutex the crawler may take the tile
// contents mutex, the world's creature and item mutexes and the container
// manager's mutex; nothing takes any of these first and then resultMutex.
// routeMutex and waitMutex are never held together with another lock.
#pragma once

#include "geometry/HexCoord.h"
#include "pathfinding/HexSuperPathFinder.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <queue>
#include <set>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

class EventSubscription;
class HexCity;
class HexEvent;
class HexTile;
class HexWorld;
class RopeLinkSnapshot;

class HexCityCrawler {
public:
    struct CrawlStepNode {
        int32_t distance = 0; // cheapest crawl distance found so far
        HexCoord previous;    // where the step came from; the start is its own previous
        HexSuperPathFinder::PathStepType stepType = HexSuperPathFinder::MOVE;
    };
    struct TileResult {
        HexCoord coord;
        uint64_t subscriptionId = 0;
        uint64_t tileTypeId = 0;
        int32_t distance = 0;
    };
    // An item or creature finding.
    struct IdResult {
        uint64_t subscriptionId = 0;
        uint64_t id = 0; // item or creature id
        int32_t distance = 0;
    };

    using RouteMap = std::map<HexCoord, CrawlStepNode>;
    // From the asked position (or its substitute) back to the crawl start.
    using CrawledRoute = std::vector<std::pair<HexCoord, HexSuperPathFinder::PathStepType>>;
    using TileCallback = std::function<void(const HexCoord& coord, uint64_t tileTypeId, int32_t distance)>;
    using IdCallback = std::function<void(uint64_t id, int32_t distance)>;

    static constexpr uint32_t STEPS_PER_SLICE = 100;
    static constexpr int32_t DOOR_STEP_COST = 100;
    static constexpr int32_t LADDER_STEP_COST = 100;
    static constexpr int32_t ROPE_STEP_COST = 500;

    // Starts nothing.
    HexCityCrawler(HexWorld* world, HexCity* city);
    // As stop, then drops the tick subscription.
    virtual ~HexCityCrawler();
    HexCityCrawler(const HexCityCrawler&) = delete;
    HexCityCrawler& operator=(const HexCityCrawler&) = delete;

    // ---- Lifecycle (main thread).
    // Reads the city definition, picks the start, begins the first crawl,
    // starts the thread and subscribes to every TICK_EVENT. A city with
    // neither roads nor floors has no start: the draw throws "Empty set."
    // before anything is started.
    void initialize();
    // The start: the first road's start, else one floor drawn at random.
    void initializeStartPos();
    void startThread();
    // Ends the thread and waits for it; at the latest when its slice ends.
    // Delivery of what was queued goes on at later ticks.
    void stop();

    // ---- The crawl (crawler thread once it runs; tests drive it directly).
    void crawlThread();
    // One slice of at most stepCount frontier entries.
    void crawl(uint32_t stepCount);
    // Begins a new crawl from startPos; the route map just written becomes
    // the one route readers use.
    void initializeFrontier();
    void addCrawlStep(const HexCoord& from, const HexCoord& to, int32_t distance,
                      HexSuperPathFinder::PathStepType stepType);
    void checkDoor(const HexCoord& pos, HexCoord2d::HexDirection direction, int32_t clearanceHeight,
                   int32_t stepHeight);
    void checkLadder(const HexCoord& pos, HexCoord2d::HexDirection direction);
    void checkRope(const HexCoord& pos, const RopeLinkSnapshot& links);
    void inspectTile(const HexCoord& coord, int32_t distance);
    // The three below run under resultMutex.
    void inspectTileType(const HexTile& tile, const HexCoord& coord, int32_t distance);
    void inspectTileCreatures(const HexTile& tile, int32_t distance);
    void inspectTileItems(const HexTile& tile, int32_t distance);
    void inspectItem(uint64_t itemId, int32_t distance);
    bool isFrontierEmpty() const { return frontier.empty(); }
    // Whether a teleporter lies at the position (any thread).
    bool holdsTeleporter(const HexCoord& pos) const;

    // ---- Subscriptions and delivery (main thread). Dropping the handle
    // unsubscribes; results still queued for it are never delivered. The
    // handle may outlive the crawler: it then cancels nothing. The callback
    // must be callable.
    std::unique_ptr<EventSubscription> subscribeToTileList(uint64_t tileListId, TileCallback callback);
    std::unique_ptr<EventSubscription> subscribeToItemList(uint64_t itemListId, IdCallback callback);
    std::unique_ptr<EventSubscription> subscribeToCreatureList(uint64_t creatureListId, IdCallback callback);
    void unsubscribeToTileList(uint64_t subscriptionId);
    void unsubscribeToItemList(uint64_t subscriptionId);
    void unsubscribeToCreatureList(uint64_t subscriptionId);
    // Delivers what was queued, then wakes the thread for its next slice.
    void processTickEvent(HexEvent* event);
    // All tiles, then all creatures, then all items, each in queueing order;
    // resultMutex is released while a callback runs.
    void sendResults();

    // ---- Routes and paths of the last finished crawl (main thread). Empty
    // before the first crawl has finished, and for a position that neither
    // the crawl nor its eighteen neighbours in the adjacent columns reached.
    // Paths hold the last step first.
    static HexCoord getPathStartPos(const HexCoord& target, const RouteMap* routeMap);
    CrawledRoute getCrawledRoute(const HexCoord& target);
    HexSuperPathFinder::PathSteps getPathToCity(const HexCoord& from);
    HexSuperPathFinder::PathSteps getPathFromCity(const HexCoord& to);
    HexSuperPathFinder::PathSteps getPathFromCity(const HexCoord& from, const HexCoord& to);

    const HexCoord& getStartPos() const { return startPos; }
    uint32_t getCrawlLimit() const { return crawlLimit; }
    bool getUsesRopes() const { return usesRopes; }
    // Before the thread starts only (tests drive a crawl by hand): the
    // crawler thread reads both without a lock.
    void setCrawlLimit(uint32_t limit) { crawlLimit = limit; }
    void setUsesRopes(bool value) { usesRopes = value; }

    // The crawler thread's thread_id: 10000 + (city id mod 100).
    static int32_t crawlerThreadId(uint64_t cityId) { return 10000 + static_cast<int32_t>(cityId % 100); }

private:
    // What a subscription handle holds of the crawler: the handle may be
    // dropped after the crawler (an owner destroyed later than the city), and
    // then finds the crawler gone instead of calling into freed memory.
    struct Liveness {
        HexCityCrawler* crawler;
    };
    using FrontierEntry = std::pair<HexCoord, int32_t>;
    struct FartherFirst {
        bool operator()(const FrontierEntry& a, const FrontierEntry& b) const { return a.second > b.second; }
    };
    // One of the three kinds of subscription.
    template <typename Callback>
    struct SubscriptionKind {
        std::map<uint64_t, uint64_t> lists;                       // subscription id -> list id
        std::map<uint64_t, std::set<uint64_t>> typeSubscriptions; // type id -> subscription ids
        std::map<uint64_t, std::shared_ptr<Callback>> callbacks;  // subscription id -> callback
    };

    template <typename Callback>
    std::unique_ptr<EventSubscription> subscribe(SubscriptionKind<Callback>& kind, const std::set<uint64_t>& types,
                                                 uint64_t listId, Callback callback,
                                                 void (HexCityCrawler::*unsubscribe)(uint64_t));
    template <typename Callback>
    void unsubscribe(SubscriptionKind<Callback>& kind, const std::set<uint64_t>& types, uint64_t subscriptionId);
    // Drains one result queue; called and returns with the lock held.
    template <typename Result, typename Callback, typename Call>
    void drain(std::unique_lock<std::mutex>& lock, std::deque<Result>& queue, SubscriptionKind<Callback>& kind,
               Call call);
    // The position reached, or null; for the crawl in progress.
    CrawlStepNode* findCurrent(const HexCoord& pos);
    // D of the step being expanded.
    int32_t currentDistance(const HexCoord& pos);
    // inspectItem at a depth of nested containers.
    void inspectItemAt(uint64_t itemId, int32_t distance, int32_t depth);

    HexWorld* world;                  // not owned
    HexCity* city;                    // not owned; owns this crawler
    uint32_t crawlLimit;              // positions beyond which only city floors are taken in
    uint32_t stepsPerSlice = STEPS_PER_SLICE; // frontier entries per slice
    bool usesRopes = false;           // follow rope links
    HexCoord startPos;                // where every crawl starts
    std::thread thread;               // empty until startThread
    bool running = false;             // guarded by waitMutex
    std::priority_queue<FrontierEntry, std::vector<FrontierEntry>, FartherFirst> frontier; // crawler thread
    RouteMap routes[2];               // the crawl being written and the last finished one
    int32_t writeIndex = 0;           // which of routes the crawl writes
    RouteMap* currentRoutes = &routes[0]; // routes[writeIndex]
    std::set<HexCoord> inspectedTiles;    // tiles inspected in the crawl in progress
    std::set<uint64_t> teleporterTypes;   // item types that send whoever steps on them elsewhere; set once

    SubscriptionKind<TileCallback> tileSubscriptions;     // guarded by resultMutex
    SubscriptionKind<IdCallback> itemSubscriptions;       // guarded by resultMutex
    SubscriptionKind<IdCallback> creatureSubscriptions;   // guarded by resultMutex

    std::mutex resultMutex;           // the subscriptions and the three result queues
    std::mutex waitMutex;             // the thread's wait; guards running
    std::mutex routeMutex;            // the flip of writeIndex and the clearing against route readers
    std::condition_variable wakeCondition;
    std::deque<TileResult> tileResults;   // not yet delivered
    std::deque<IdResult> creatureResults; // not yet delivered
    std::deque<IdResult> itemResults;     // not yet delivered

    std::shared_ptr<Liveness> liveness;   // handles hold it weakly
    std::unique_ptr<EventSubscription> tickSubscription; // made by initialize
};
