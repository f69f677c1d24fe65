// Brings loose items of a city into its stock. The city's crawler reports the
// items of one item list around the city; the creator keeps those that lie
// outside the stock (and, with `furniture`, off their furniture spots),
// nearest first, and every 200 ticks turns the nearest one, with the items of
// its type lying close to it (as many as JOB_LOAD allows), into one job: pick
// each of them up, then stock them all. Serves both the item-list and the single-item-type stock entries
// of the city task files. An item belongs to at most one open job.
//
// With a bound on its open jobs (the entry's max_task_queue_size), a creator
// makes no job while that many of its jobs are open, and a job that no
// citizen has taken for STALE_JOB_TICKS, or whose items someone else has
// taken meanwhile, is withdrawn from the pool: a job
// that nobody can begin (an item too heavy for every citizen, one that lies
// where none goes) would otherwise hold its place for ever, and the items it
// claims are reported again for a later job.
//
// A pick whose citizen could not walk to its item marks the item: while it
// lies on that tile it gets no job for FAILED_PICK_PAUSE ticks, twice that
// after a second such failure, and so on, so an item out of reach (the crawl
// passes where a walk does not) is not tried pass after pass, while one that
// a walk missed for a passing reason (a route not yet known) is tried again
// later. Moved elsewhere, it is a candidate like any other.
//
// No job is made before the world's waypoint graph has been linked once
// (routesLinked; at most HexGlobalPathFinder::ROUTE_WAIT_TICKS): until then a citizen's walk to anything beyond a local
// search fails for want of a route, and in a fresh world most of the city's
// first picks would fail so, however near their items. A world without
// waypoints (a small test world) waits for nothing.
// Main thread only.
#pragma once

#include "geometry/HexCoord.h"
#include "tasks/city_tasks/CrawledCandidates.h"
#include "tasks/city_tasks/TaskCreator.h"

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

class EventSubscription;
class HexCityFurnitureManager;
class HexCityStockManager;
class HexCityTaskManager;
class HexEvent;
class HexWorld;

class StockListCrawler : public TaskCreator {
public:
    static constexpr int32_t PASS_PERIOD = 200;           // ticks between passes
    static constexpr int32_t MAX_CANDIDATES_PER_JOB = 100; // candidates a job looks at
    static constexpr int32_t JOB_RADIUS = 20;             // items of a job lie closer than this to the first
    // Items after a job's first join it while the job's stacks weigh no more
    // than this together: about what a villager's back holds beside its
    // tools, so that one citizen can hold every pick of the job.
    static constexpr int32_t JOB_LOAD = 20;
    static constexpr uint32_t STALE_JOB_TICKS = 6000;     // an untaken job of a bounded creator is withdrawn after this
    static constexpr uint32_t FAILED_PICK_PAUSE = 50000;  // ticks an unreached item first gets no job

    using Candidates = CrawledCandidates<uint64_t>;

    StockListCrawler(uint64_t itemListId, bool furniture, uint64_t taskClass, HexWorld* world, uint64_t cityId,
                     HexCityTaskManager* cityTaskManager);
    ~StockListCrawler() override;

    // One pass: under the conditions, at most one job; then the next pass.
    void processTickUpdateEvent(HexEvent* event) override;
    // The conditions, then one job when an item waits.
    void createTasks();
    // One job around the nearest candidate, published into the pool.
    void createTask();
    // A pick or stock task that ends releases its item.
    void validateFinishedTask(uint64_t taskId) override;
    // Crawler callback: records an item that lies loose in or around the city.
    void processCrawlerItem(uint64_t itemId, int32_t distance);
    // A pick of this creator asked for its abort: an item still lying loose
    // was out of its citizen's reach.
    void processPickAbortEvent(uint64_t pickId);

    const std::set<uint64_t>& getKnownItems() const { return candidates.getKnown(); }
    const Candidates::Queue& getCandidates() const { return candidates.getQueue(); }
    const std::set<uint64_t>& getTargetedItems() const { return candidates.getHeld(); }
    uint64_t getTaskClass() const { return taskClass; }
    // The most jobs open at once; 0 (the default) bounds nothing and
    // withdraws nothing.
    void setMaxOpenJobs(int32_t most) { maxOpenJobs = most; }
    int32_t getMaxOpenJobs() const { return maxOpenJobs; }
    // Open jobs (multi tasks not yet ended) -> the tick each was made.
    const std::map<uint64_t, uint32_t>& getOpenJobs() const { return openJobs; }
    // An item left alone after picks could not reach it.
    struct FailedItem {
        HexCoord tile;          // where it lay when the last pick failed
        uint32_t retryTick = 0; // the first tick at which it may get a job again there
        int32_t failures = 0;   // picks that could not reach it there
    };
    const std::map<uint64_t, FailedItem>& getFailedItems() const { return failedItems; }
    // Whether routes can be planned yet; a pass makes no job while false.
    // By default: the world has no waypoints, its waypoint graph has been
    // through one linking pass, or the wait has lasted long enough.
    std::function<bool()> routesLinked;

private:
    // True when a task of the city holds the item's claim.
    bool claimedElsewhere(uint64_t itemId) const;
    // Removes the open jobs that still wait in the pool after STALE_JOB_TICKS
    // or whose items all lie loose no more.
    void withdrawStaleJobs();
    // True when an item of one of the job's picks still lies loose.
    bool anyItemLoose(uint64_t jobId) const;

    uint64_t itemListId;  // the item list whose items the crawler reports
    bool furniture;       // items on a furniture spot of their type are left alone too
    uint64_t taskClass;   // interned class given to every task made
    HexWorld* world;      // not owned
    uint64_t cityId;
    HexCityTaskManager* cityTaskManager;      // the city's pool; not owned
    HexCityStockManager* stockManager;        // the city's; not owned
    HexCityFurnitureManager* furnitureManager; // the city's; not owned
    Candidates candidates; // waiting for a job, nearest first; and those held by an open pick or stock task
    int32_t maxOpenJobs = 0;               // 0: unbounded
    std::map<uint64_t, uint32_t> openJobs; // job id -> tick made
    std::map<uint64_t, FailedItem> failedItems; // by item id
    // The watched abort requests of the open picks, by pick id.
    std::unordered_map<uint64_t, std::unique_ptr<EventSubscription>> pickAbortSubscriptions;
};
