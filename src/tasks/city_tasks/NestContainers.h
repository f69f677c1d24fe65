// Makes room in full stock containers by nesting: when the containers on a
// stock position have no free slot left, a citizen fetches an empty spare
// container from stock, takes one item out of the full container, puts the
// spare container into the freed slot and the item into the spare container.
// One job at a time per position; a pass opens a job for every full position
// not yet in progress.
// Main thread only.
#pragma once

#include "geometry/HexCoord.h"
#include "tasks/city_tasks/TaskCreator.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

class EventSubscription;
class HexCityStockManager;
class HexCityTaskManager;
class HexEvent;
class HexWorld;

class NestContainers : public TaskCreator {
public:
    static constexpr int32_t PASS_PERIOD = 200; // ticks between passes

    NestContainers(uint64_t itemListId, uint64_t taskClass, HexWorld* world, uint64_t cityId,
                   HexCityTaskManager* cityTaskManager);

    // One pass: under the conditions, the nest jobs; then the next pass.
    void processTickUpdateEvent(HexEvent* event) override;
    // A job for every full stock position not yet in progress.
    void createTasks();
    // A job for the position; false without a spare container or an item to move.
    bool createNestTask(const HexCoord& pos);
    // A container stands there and no container there offers a free slot.
    bool isStockPosFull(const HexCoord& pos) const;
    // An unclaimed item that is no container, from the shallowest nesting
    // depth of the position's containers that has one; 0 for none.
    uint64_t findItemToMove(const HexCoord& pos) const;
    // An empty, unclaimed container of the list lying in a container slot in
    // stock; 0 for none.
    uint64_t findSpareContainer() const;
    // The end of a job frees its position, whatever its outcome.
    void validateFinishedTask(uint64_t taskId) override;

    const std::set<HexCoord>& getNestPositions() const { return nestPositions; }

private:
    bool isUnclaimed(uint64_t itemId) const;

    uint64_t itemListId; // the item types that may serve as spare containers
    uint64_t taskClass;  // interned class given to every task made
    HexWorld* world;     // not owned
    uint64_t cityId;
    HexCityTaskManager* cityTaskManager;   // the city's pool; not owned
    HexCityStockManager* stockManager;     // the city's; not owned
    std::set<HexCoord> nestPositions;      // with an open nest job
    std::map<uint64_t, HexCoord> taskPositions; // open nest job -> its position
};
