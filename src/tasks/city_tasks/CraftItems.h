// The creator of a city's crafting work for one recipe. It watches the city's
// stock of the recipe's ingredients and, while fewer than max_task_queue_size
// of its jobs are open, makes one job at a time: a citizen frees room in its
// inventory, picks the ingredients from the stock tiles and crafts the recipe
// at a crafting station lying in the city (an item whose crafting ability
// lists the recipe, reported by the city's crawler) or by hand (self_craft).
// Attempts come every 200 ticks and at once on a stock change of an
// ingredient type.
// Main thread only.
#pragma once

#include "tasks/city_tasks/TaskCreator.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <unordered_map>

class EventSubscription;
class HexCityStockManager;
class HexCityTaskManager;
class HexEvent;
class HexWorld;

class CraftItems : public TaskCreator {
public:
    static constexpr int32_t PASS_PERIOD = 200;      // ticks between passes
    static constexpr int32_t STATION_ALLOWANCE = 10; // jobs a station may get per crawler report
    static constexpr int32_t STATION_DRAWS = 3;      // random stations compared for nearness

    // A craft id of 0: the first recipe that makes the item type.
    CraftItems(uint64_t itemTypeId, uint64_t craftId, bool selfCraft, uint64_t taskClass, int32_t maxTaskQueueSize,
               HexWorld* world, uint64_t cityId, HexCityTaskManager* cityTaskManager);
    ~CraftItems() override;

    // The first recipe, by ascending id, among whose products is the item
    // type; 0 when none.
    static uint64_t findCraftId(uint64_t itemTypeId);
    // Fills the item types that can serve as a station for the recipe.
    void findAllCraftingItems();

    // Crawler callback: a station lying on terrain gets a fresh allowance.
    void processCrawlerItem(uint64_t itemId);
    // A stock change of an ingredient type (in any city): one attempt now.
    void processStockUpdateEvent(HexEvent* event);
    // One pass: one attempt; then the next pass.
    void processTickUpdateEvent(HexEvent* event) override;
    // The conditions, then one job while fewer than the limit are open.
    void createTasks();
    // One job, when a station is known (or crafting by hand) and every
    // ingredient is in stock unclaimed; otherwise nothing is made or claimed.
    void createTask();
    // The end of a job lowers the count of open jobs; subtasks change nothing.
    void validateFinishedTask(uint64_t taskId) override;

    uint64_t getCraftId() const { return craftId; }
    int32_t getOpenTaskCount() const { return openTaskCount; }
    const std::map<uint64_t, uint64_t>& getCraftingItemTypes() const { return craftingItemTypes; }
    const std::map<uint64_t, int32_t>& getCraftingStations() const { return craftingStations; }
    uint64_t getTaskClass() const { return taskClass; }
    int32_t getMaxTaskQueueSize() const { return maxTaskQueueSize; }

private:
    uint64_t taskClass;       // interned class given to every task made
    int32_t maxTaskQueueSize; // most jobs open at once
    int32_t openTaskCount = 0; // jobs made and not yet erased
    HexWorld* world;          // not owned
    uint64_t cityId;
    HexCityTaskManager* cityTaskManager; // the city's pool; not owned
    HexCityStockManager* stockManager;   // the city's; not owned
    uint64_t itemTypeId; // the item to craft; only used to find the recipe
    uint64_t craftId;    // the recipe
    bool selfCraft;      // craft without a station
    std::map<uint64_t, uint64_t> craftingItemTypes; // station item type -> the crafting ability type that makes it one
    std::map<uint64_t, int32_t> craftingStations;   // station item -> jobs it may still get before its next report
    std::list<std::unique_ptr<EventSubscription>> stockSubscriptions; // one per ingredient
};
