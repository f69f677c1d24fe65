// Furnishes a city's rooms by their room definitions: at each pass one room,
// drawn at random, gets one piece from stock of every furniture type its
// definition names (required or optional) and it holds none of, carried to a
// free furniture spot of the room. Passes make jobs only while at most 2 of
// its jobs are open; one pass may make several.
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

class ManageRoomFurniture : public TaskCreator {
public:
    static constexpr int32_t PASS_PERIOD = 200;   // ticks between passes
    static constexpr int32_t MAX_OPEN_BEFORE = 2; // a pass works only with at most this many jobs open
    static constexpr uint32_t STOCK_SEARCH = 10;  // units of stocked pieces looked at

    ManageRoomFurniture(uint64_t taskClass, HexWorld* world, uint64_t cityId, HexCityTaskManager* cityTaskManager);

    // One pass: under the conditions and the limit, the furniture of one
    // random room; then the next pass.
    void processTickUpdateEvent(HexEvent* event) override;
    void createTasks();
    void createTasksForRandomRoom();
    // The end of a job lowers the count of open jobs.
    void validateFinishedTask(uint64_t taskId) override;

    int32_t getOpenTaskCount() const { return openTaskCount; }

private:
    uint64_t taskClass; // interned class given to every task made
    HexWorld* world;    // not owned
    uint64_t cityId;
    HexCityTaskManager* cityTaskManager;       // the city's pool; not owned
    HexCityFurnitureManager* furnitureManager; // the city's; not owned
    HexCityStockManager* stockManager;         // the city's; not owned
    int32_t openTaskCount = 0;                 // jobs made and not yet erased
};
