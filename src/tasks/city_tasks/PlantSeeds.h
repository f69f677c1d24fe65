// Plants seeds on the free tiles of the city's farm plots of one plot type.
// It follows the city's stock of its seed item types through the stock
// updates, and at each pass in which that stock is above 0 it takes a batch
// of stocked seeds (of the last drawn seed type with stock) and makes one
// job: pick the seeds up, then use them one by one on plantable plot tiles.
// A seed held by an open pick task is not offered again.
// Main thread only.
#pragma once

#include "geometry/HexCoord.h"
#include "tasks/city_tasks/TaskCreator.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

class EventSubscription;
class HexCityStockManager;
class HexCityTaskManager;
class HexEvent;
class HexWorld;

class PlantSeeds : public TaskCreator {
public:
    static constexpr int32_t PASS_PERIOD = 200;    // ticks between passes
    static constexpr uint32_t SEED_AMOUNT = 10;    // seed units looked for per pass
    static constexpr std::size_t MAX_DRAWS = 10;   // seed type draws per pass
    static constexpr int32_t RANDOM_TRIES = 5;     // random tile tries per plot before the walk

    PlantSeeds(uint64_t itemListId, uint64_t tileType, uint64_t plotType, uint64_t taskClass, HexWorld* world,
               uint64_t cityId, HexCityTaskManager* cityTaskManager);
    ~PlantSeeds() override;

    // A stock count of one seed type; other cities' updates are ignored.
    void processStockUpdateEvent(HexEvent* event);
    // One pass: under the conditions, one job while seeds are in stock; then
    // the next pass.
    void processTickUpdateEvent(HexEvent* event) override;
    void createTasks();
    void createTask();
    // Up to count plantable tiles of the city's plots (of the tile type,
    // under air), repeats included.
    std::vector<HexCoord> findAvailablePlotTiles(uint32_t count);
    // The end of a pick task offers its seed again.
    void validateFinishedTask(uint64_t taskId) override;

    int32_t getSeedStockTotal() const { return seedStockTotal; }
    const std::set<uint64_t>& getUsedSeeds() const { return usedSeeds; }

private:
    bool isPlantable(const HexCoord& tile) const;

    uint64_t taskClass; // interned class given to every task made
    HexWorld* world;    // not owned
    uint64_t cityId;
    HexCityTaskManager* cityTaskManager; // the city's pool; not owned
    HexCityStockManager* stockManager;   // the city's; not owned
    uint64_t itemListId;                 // the seed item types
    uint64_t tileType;                   // the type a plot tile must have to be planted
    uint64_t plotType;                   // interned plot type name
    std::map<uint64_t, int32_t> seedStock; // seed type -> last reported count
    int32_t seedStockTotal = 0;
    std::set<uint64_t> usedSeeds; // held by an open pick task
    std::list<std::unique_ptr<EventSubscription>> eventSubscriptions;
};
