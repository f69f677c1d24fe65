// Makes a city's citizens work the items of one item list that lie around the
// city: use each item where it lies (pick berries from a bush), or fetch a
// tool carrying an ability of a given type and use that ability on each item
// (chop trees). The city's crawler reports the items; every 2000 ticks the
// creator groups all waiting items into jobs of up to 10 items lying near
// each other. An item belongs to at most one open job.
// Main thread only.
#pragma once

#include "tasks/city_tasks/CrawledCandidates.h"
#include "tasks/city_tasks/TaskCreator.h"

#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <unordered_map>

class EventSubscription;
class HexCityFurnitureManager;
class HexCityStockManager;
class HexCityTaskManager;
class HexEvent;
class HexWorld;

class ExtractFromItems : public TaskCreator {
public:
    static constexpr int32_t PASS_PERIOD = 2000;        // ticks between passes
    static constexpr int32_t MAX_CANDIDATES_PER_JOB = 10; // candidates a job looks at
    static constexpr int32_t JOB_RADIUS = 20;           // items of a job lie closer than this to the first

    using Candidates = CrawledCandidates<uint64_t>;

    // An ability type of 0: the items themselves are used.
    ExtractFromItems(uint64_t itemListId, uint64_t abilityTypeId, bool furniture, uint64_t taskClass, HexWorld* world,
                     uint64_t cityId, HexCityTaskManager* cityTaskManager);

    // One pass: under the conditions, jobs until no item waits; then the next pass.
    void processTickUpdateEvent(HexEvent* event) override;
    void createTasks();
    // One job of up to 10 items around the nearest candidate; consumes at least one.
    void createTask();
    // A use task that ends releases its item.
    void validateFinishedTask(uint64_t taskId) override;
    // Crawler callback.
    void processCrawlerItem(uint64_t itemId, int32_t distance);

    const std::set<uint64_t>& getKnownItems() const { return candidates.getKnown(); }
    const Candidates::Queue& getCandidates() const { return candidates.getQueue(); }
    const std::set<uint64_t>& getTargetedItems() const { return candidates.getHeld(); }
    uint64_t getTaskClass() const { return taskClass; }

private:
    uint64_t itemListId;    // the item list whose items the crawler reports
    uint64_t abilityTypeId; // the ability used on the items; 0: the items are used
    bool furniture;         // items lying where they belong (stock, furniture spots) are left alone
    uint64_t taskClass;     // interned class given to every task made
    HexWorld* world;        // not owned
    uint64_t cityId;
    HexCityTaskManager* cityTaskManager;       // the city's pool; not owned
    HexCityStockManager* stockManager;         // the city's; not owned
    HexCityFurnitureManager* furnitureManager; // the city's; not owned
    Candidates candidates; // waiting for a job, nearest first; and those held by an open use task
};
