// The base of the city task creators. A creator watches one city and feeds
// the city's task pool with tasks of one kind of work; the pool owns its
// creators through this base and keeps them under their id, and the city task
// loader appends the conditions of the creator's definition entry after
// construction. A creator makes tasks only while all its conditions hold.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class EventSubscription;
class HexCityTaskManager;
class HexEvent;
class HexItem;
class HexMultiTask;
class HexTask;
class HexWorld;
struct HexCoord;

class TaskCreator {
public:
    // A condition bound to one city; checked once per pass of the creator.
    using Condition = std::function<bool()>;

    virtual ~TaskCreator();
    TaskCreator(const TaskCreator&) = delete;
    TaskCreator& operator=(const TaskCreator&) = delete;

    // Called when a task the creator made is removed from the task manager,
    // while the task can still be read there. The base does nothing.
    virtual void validateFinishedTask(uint64_t taskId);

    // Evaluates the conditions in list order and stops at the first that
    // fails (the later ones are not evaluated); true for an empty list.
    bool checkConditions() const;

    // One pass of a periodic creator (see startPasses); the base does nothing.
    virtual void processTickUpdateEvent(HexEvent* event);

    // Watches the end of a task this creator made: when the task manager
    // announces the task's removal, validateFinishedTask runs with its id
    // (through the virtual slot).
    void subscribeToTask(uint64_t taskId);
    // The tasks whose end is still watched.
    std::size_t getTaskSubscriptionCount() const { return taskSubscriptions.size(); }

    uint64_t id;                       // unique; the pool keeps its creators under it
    std::vector<Condition> conditions; // appended by the loader; empty: never held back

protected:
    // Draws the id as the first act of every creator's construction.
    TaskCreator();

    // Makes the creator periodic: processTickUpdateEvent runs first at
    // firstPassTick(period) and then a period after the end of each pass. The
    // next pass is scheduled after the pass has run, so what the pass
    // subscribes comes first. A destroyed creator receives no further pass.
    void startPasses(int32_t period);
    // Watches the city's crawler for the creatures, or the items, of a list:
    // found(id, crawl distance) for each one it meets. A city without a
    // crawler gives none. The watches end with the creator.
    void watchCrawledCreatures(HexWorld* world, uint64_t cityId, uint64_t creatureListId,
                               std::function<void(uint64_t, int32_t)> found);
    void watchCrawledItems(HexWorld* world, uint64_t cityId, uint64_t itemListId,
                           std::function<void(uint64_t, int32_t)> found);
    // The same for the tiles of a tile list: found(tile, tile type, distance).
    void watchCrawledTiles(HexWorld* world, uint64_t cityId, uint64_t tileListId,
                           std::function<void(const HexCoord&, uint64_t, int32_t)> found);
    // The tick of a creator's first pass: now + a uniform draw in 1..period,
    // which spreads the passes of many creators over the period.
    static uint32_t firstPassTick(int32_t period);
    // The tick of the pass after this one: now + the period.
    static uint32_t nextPassTick(int32_t period);
    // The last step of every validateFinishedTask: the task's watch ends.
    void unsubscribeFromTask(uint64_t taskId);
    // Hands a subtask to the task manager and appends it to the job, which
    // takes its item claims over; returns its id.
    static uint64_t addSubtask(HexWorld* world, HexMultiTask& job, std::unique_ptr<HexTask> subtask);
    // addSubtask, and the subtask's end is watched too.
    uint64_t addWatchedSubtask(HexWorld* world, HexMultiTask& job, std::unique_ptr<HexTask> subtask);
    // Hands a top-level task to the task manager, puts it into the city's
    // pool and watches its end; returns its id.
    uint64_t publishTask(HexWorld* world, HexCityTaskManager* cityTaskManager, std::unique_ptr<HexTask> task);
    // Where a crawled item lies loose in or around the city: its tile, unless
    // the item is gone, is carried or in a container, or lies on a tile of
    // another city (tiles of no city are the wild around it).
    static std::optional<HexCoord> looseItemTile(HexWorld* world, uint64_t cityId, const HexItem* item);
    // How far apart two targets are when grouping them into one job: the
    // column distance plus the difference of heights.
    static int32_t targetDistance(const HexCoord& a, const HexCoord& b);

    // The watched ends of the tasks this creator made, by task id; destroying
    // a handle cancels its watch.
    std::unordered_map<uint64_t, std::unique_ptr<EventSubscription>> taskSubscriptions;

private:
    // The one-shot that runs the next pass; replaced at the end of every pass.
    void schedulePass(uint32_t tick);

    int32_t passPeriod = 0;                                             // 0: not periodic
    std::unique_ptr<EventSubscription> tickSubscription;                // the next pass
    std::list<std::unique_ptr<EventSubscription>> crawlerSubscriptions; // the crawler watches
};
