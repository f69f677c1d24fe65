// Watches the stocked pieces of one furniture item type. It shares the pass
// and the limit of open jobs of the room furniture creator, and at each pass
// draws one stocked piece of its type; what should be done with that piece is
// not settled yet, so it makes no task and its count of open jobs stays 0.
// Main thread only.
#pragma once

#include "tasks/city_tasks/TaskCreator.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

class EventSubscription;
class HexCityFurnitureManager;
class HexCityStockManager;
class HexCityTaskManager;
class HexEvent;
class HexWorld;

class ManageFurniture : public TaskCreator {
public:
    static constexpr int32_t PASS_PERIOD = 200;   // ticks between passes
    static constexpr int32_t MAX_OPEN_BEFORE = 2; // a pass works only with at most this many jobs open
    static constexpr uint32_t STOCK_SEARCH = 10;  // units of stocked pieces looked at

    ManageFurniture(uint64_t furnitureItemType, uint64_t taskClass, HexWorld* world, uint64_t cityId,
                    HexCityTaskManager* cityTaskManager);

    void processTickUpdateEvent(HexEvent* event) override;
    void createTasks();
    // Draws one stocked piece of the type; makes no task.
    void createTask();
    // The end of a job lowers the count of open jobs.
    void validateFinishedTask(uint64_t taskId) override;

    int32_t getOpenTaskCount() const { return openTaskCount; }
    // The piece drawn by the last step that found one; 0 before.
    uint64_t getLastDrawnItem() const { return lastDrawnItem; }

private:
    uint64_t taskClass; // interned class given to every task made
    HexWorld* world;    // not owned
    uint64_t cityId;
    HexCityTaskManager* cityTaskManager;       // the city's pool; not owned
    HexCityFurnitureManager* furnitureManager; // the city's; not owned
    HexCityStockManager* stockManager;         // the city's; not owned
    uint64_t furnitureItemType;
    int32_t openTaskCount = 0; // jobs made and not yet erased
    uint64_t lastDrawnItem = 0;
};
