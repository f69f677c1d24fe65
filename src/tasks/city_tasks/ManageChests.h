// Keeps a city's chests (the items of one item list) in their places. A chest
// lying on the city's ground away from where it belongs is carried back to
// stock together with the chests of its type lying close to it; a stock
// position whose items lie on the bare ground, with no container on the tile,
// gets a chest from stock dropped on it. Learns of chests and items from the
// items placed on and removed from the city, from the ends of its own tasks,
// and from one random stocked item it re-examines at every pass.
// Main thread only.
#pragma once

#include "geometry/HexCoord.h"
#include "tasks/city_tasks/TaskCreator.h"

#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <unordered_map>

class EventSubscription;
class HexCityStockManager;
class HexCityTaskManager;
class HexEvent;
class HexItem;
class HexWorld;

class ManageChests : public TaskCreator {
public:
    static constexpr int32_t PASS_PERIOD = 200; // ticks between passes
    static constexpr int32_t BATCH_RADIUS = 4;  // chests this close to the first go with it

    ManageChests(uint64_t itemListId, uint64_t taskClass, HexWorld* world, uint64_t cityId,
                 HexCityTaskManager* cityTaskManager);
    ~ManageChests() override;

    void processItemPlacedEvent(HexEvent* event);
    // A chest that left the city needs no stock task.
    void processItemRemovedEvent(HexEvent* event);
    // Records a misplaced chest, a chest in its place, or a stock position
    // that needs a chest; an item that is gone or not on the terrain changes
    // nothing.
    void checkItemPosition(uint64_t itemId);
    // On a stock tile with its container, or on a furniture position of its type.
    bool checkChestOnCorrectLocation(const HexItem* item) const;
    // Re-examines one stocked item of a random stocked type.
    void createRandomChestRequest();
    // One job carrying the first misplaced chest and its close neighbours to stock.
    void createStockTask();
    // One job bringing a chest from stock to the smallest requested position.
    void createChestTask();
    // Under the conditions: every misplaced chest, then one chest request.
    void createTasks();
    // One pass: the random re-examination, the task step, the next pass.
    void processTickUpdateEvent(HexEvent* event) override;
    // The end of a pick, stock or drop task re-examines its chest.
    void validateFinishedTask(uint64_t taskId) override;

    const std::set<uint64_t>& getMisplacedChests() const { return misplacedChests; }
    const std::set<HexCoord>& getCoveredPositions() const { return coveredPositions; }
    const std::set<HexCoord>& getChestRequests() const { return chestRequests; }

private:
    uint64_t itemListId; // the chest item types
    uint64_t taskClass;  // interned class given to every task made
    HexWorld* world;     // not owned
    uint64_t cityId;
    HexCityTaskManager* cityTaskManager; // the city's pool; not owned
    HexCityStockManager* stockManager;   // the city's; not owned
    std::set<uint64_t> misplacedChests;  // waiting for a stock task
    std::set<HexCoord> coveredPositions; // hold a chest in place, or one was requested; only grows
    std::set<HexCoord> chestRequests;    // stock positions that need a chest, smallest served first
    std::list<std::unique_ptr<EventSubscription>> eventSubscriptions;
};
