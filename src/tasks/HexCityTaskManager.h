// A city's pool of open tasks: work its task creators want done and no
// citizen has taken yet. It owns the city's creators, so they live exactly as
// long as the pool. A citizen asks for a task of its job's classes near its
// position; the pool hands each task out once and forgets it. Positioned tasks
// are bucketed in a coarse grid of super-hex cells of 331 columns each, and a
// search walks outward from the citizen's cell in rings of cells; tasks
// without a place are kept by class alone. The pool holds task ids only.
// Main thread only.
#pragma once

#include "geometry/HexCoord.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

class EventSubscription;
class HexEvent;
class HexWorld;
class TaskCreator;

class HexCityTaskManager {
public:
    // Rings of cells a search may walk; ring k holds the cells k steps away.
    static constexpr int32_t RING_COUNT = 20;
    // getTaskCell of a task that is not filed by a place.
    static constexpr HexCoord2d NO_CELL{-999, -999};

    // A city of 0 makes the placeholder pool of the city task director, which
    // keeps nothing.
    HexCityTaskManager(HexWorld* world, uint64_t cityId);
    virtual ~HexCityTaskManager();
    HexCityTaskManager(const HexCityTaskManager&) = delete;
    HexCityTaskManager& operator=(const HexCityTaskManager&) = delete;

    // Owns the creator under its id; one already held under it is replaced.
    void addTaskCreator(std::unique_ptr<TaskCreator> creator);
    const std::map<uint64_t, std::unique_ptr<TaskCreator>>& getTaskCreators() const { return taskCreators; }

    // Files an open task (held by the task manager already) by class and the
    // cell of its place, and posts TASK_ASSIGNED_EVENT (creature 0, this city).
    void addTask(uint64_t taskId);
    // Which open tasks the asker would take (by id); an empty filter takes
    // every task. A task passed over stays in the pool for others.
    using TaskFilter = std::function<bool(uint64_t taskId)>;

    // Takes the best open task of the classes within min(maxDistance / 10 + 1,
    // 20) rings of the position's cell; 0 when none. Tasks without a place are
    // not looked at.
    uint64_t getAvailableTask(const std::vector<uint64_t>& taskClasses, const HexCoord& pos, int maxDistance,
                              const TaskFilter& accepts = {});
    // Searches all 20 rings, then the tasks without a place; 0 when none.
    uint64_t getAvailableTask(const std::vector<uint64_t>& taskClasses, const HexCoord& pos,
                              const TaskFilter& accepts = {});
    // Nearer rings first, within a ring from a random cell on, within a cell
    // the caller's class order, within a class the oldest task the filter
    // accepts. A ring count below 1 searches nothing.
    uint64_t getAvailableTaskFromCells(const std::vector<uint64_t>& taskClasses, const HexCoord& pos,
                                       int ringCount, const TaskFilter& accepts = {});
    // The oldest accepted task without a place of the first class that has one.
    uint64_t getAvailableTaskWithoutPos(const std::vector<uint64_t>& taskClasses, const TaskFilter& accepts = {});

    // The cell an open task is filed in; NO_CELL when it is not filed by a place.
    HexCoord2d getTaskCell(uint64_t taskId) const;
    // Every open task: the filed ones cell by cell (q, then r), class by class,
    // ids ascending; then those without a place, class by class, ids ascending.
    std::vector<uint64_t> getAllAvailableTasks() const;
    int getNumAvailableTasks() const;

    // Removes every open task from the task manager: used when the pool is
    // replaced, so that tasks nobody can take any more (and their item claims)
    // do not outlive it.
    void removeAllTasks();

    // The super-hex cell of a column (height ignored), and back to its centre.
    static HexCoord2d calculateCoordCell(const HexCoord& pos);
    static HexCoord2d worldToSuperHexGrid(const HexCoord& pos) { return calculateCoordCell(pos); }
    static HexCoord2d superHexGridToWorld(const HexCoord2d& cell);

    uint64_t getCityId() const { return cityId; }

    void processTaskErasedEvent(HexEvent* event);

private:
    using ClassPool = std::map<uint64_t, std::set<uint64_t>>; // task class -> open task ids

    HexWorld* world; // not owned
    uint64_t cityId; // 0 for the placeholder pool
    // Entries are never pruned: searches skip empty sets.
    std::map<HexCoord2d, ClassPool> cellPool;   // cell -> the positioned open tasks
    std::map<uint64_t, HexCoord2d> taskCells;   // positioned open task -> its cell
    ClassPool unpositionedPool;                 // the open tasks without a place
    std::map<uint64_t, std::unique_ptr<TaskCreator>> taskCreators; // creator id -> creator
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
    std::vector<std::vector<HexCoord2d>> ringOffsets; // ring k: the cell offsets at distance k, in ring order
};
