/*
 * Keeps the city's open task ids sorted so that a search near a citizen touches few of them. An id
 * enters through addTask, which files it either in cellPool together with taskCells, or in
 * unpositionedPool. It leaves when a search takes it, when its erasure event unfiles it, or when
 * removeAllTasks empties the pool. cellPool and taskCells must change together, because the
 * erasure handler reaches a positioned task's bucket only through taskCells.
 */
#include "tasks/HexCityTaskManager.h"

#include "HexWorld.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "random/HexRandom.h"
#include "tasks/HexTask.h"
#include "tasks/HexTaskManager.h"
#include "tasks/city_tasks/TaskCreator.h"

#include <algorithm>
#include <cmath>

HexCityTaskManager::HexCityTaskManager(HexWorld* world, uint64_t cityId) : world(world), cityId(cityId) {
    // The subscription has no filter, so erasures of tasks this pool never held arrive too, and
    // the handler must put up with unknown ids. The callback captures this, so the subscription
    // must not outlive the pool.
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::TASK_ERASED_EVENT, [this](HexEvent* event) { processTaskErasedEvent(event); },
        subscriptionLabel()));
    ringOffsets.reserve(RING_COUNT);
    // Index k must hold ring k, since searches index by ring number. The offsets are taken around
    // cell (0, 0), so adding any centre moves the ring there without generating it again.
    ringOffsets.push_back({HexCoord2d(0, 0)});
    for (int32_t ring = 1; ring < RING_COUNT; ++ring) {
        ringOffsets.push_back(HexCoord2d::generateRingCoords(ring, HexCoord2d(0, 0)));
    }
}

HexCityTaskManager::~HexCityTaskManager() {
    subscriptions.clear();
    taskCreators.clear();
}

void HexCityTaskManager::addTaskCreator(std::unique_ptr<TaskCreator> creator) {
    if (cityId == 0) {
        return; // the placeholder pool keeps nothing: the creator goes now
    }
    // The creator must not be null here, as its id is read through it.
    const uint64_t id = creator->id;
    taskCreators[id] = std::move(creator);
}

void HexCityTaskManager::addTask(uint64_t taskId) {
    HexTaskManager* tasks = world->getTaskManager();
    if (tasks == nullptr) {
        return;
    }
    if (cityId == 0) {
        // Nobody ever takes a task from the placeholder pool; removing it ends
        // its item claims instead of holding them for good.
        tasks->removeTask(taskId);
        return;
    }
    const HexTask* task = tasks->getTask(taskId);
    const uint64_t taskClass = task->getTaskClass();
    if (const std::optional<HexCoord> pos = task->getTaskPos()) {
        // The cell is fixed now: a later change of the task's place does not move it.
        const HexCoord2d cell = calculateCoordCell(*pos);
        cellPool[cell][taskClass].insert(taskId);
        // The erasure event brings just the id, and the task's place may have changed by then, so
        // the cell is remembered here.
        taskCells[taskId] = cell;
    } else {
        unpositionedPool[taskClass].insert(taskId);
    }
    // Posted after filing, so that whoever reacts to the event finds the task already in the pool.
    EventHandler::addEvent(HexEvent::makeTaskAssignedEvent(taskId, 0, cityId));
}

namespace {

// The oldest task of the set that the filter accepts; the end when none.
std::set<uint64_t>::iterator firstAccepted(std::set<uint64_t>& ids, const HexCityTaskManager::TaskFilter& accepts) {
    // Calling an empty std::function would throw. For an empty set begin() equals end(), which
    // callers read as none.
    if (!accepts) {
        return ids.begin();
    }
    return std::find_if(ids.begin(), ids.end(), [&accepts](uint64_t taskId) { return accepts(taskId); });
}

} // namespace

uint64_t HexCityTaskManager::getAvailableTask(const std::vector<uint64_t>& taskClasses, const HexCoord& pos,
                                              int maxDistance, const TaskFilter& accepts) {
    // A distance of 25 gives 25 / 10 + 1 = 3 rings (0, 1 and 2), and 200 gives 21, cut to 20. The
    // limit counts cells only: the distance to a task itself is not measured, so even 0 searches
    // the whole of the citizen's own cell.
    return getAvailableTaskFromCells(taskClasses, pos, std::min(maxDistance / 10 + 1, RING_COUNT), accepts);
}

uint64_t HexCityTaskManager::getAvailableTask(const std::vector<uint64_t>& taskClasses, const HexCoord& pos,
                                              const TaskFilter& accepts) {
    // A positioned task wins over one without a place, even if it lies in the outermost ring.
    if (const uint64_t found = getAvailableTaskFromCells(taskClasses, pos, RING_COUNT, accepts); found != 0) {
        return found;
    }
    return getAvailableTaskWithoutPos(taskClasses, accepts);
}

uint64_t HexCityTaskManager::getAvailableTaskFromCells(const std::vector<uint64_t>& taskClasses,
                                                       const HexCoord& pos, int ringCount,
                                                       const TaskFilter& accepts) {
    const HexCoord2d centre = calculateCoordCell(pos);
    // Callers may pass any count; the cap keeps the index into ringOffsets within its bounds.
    const int rings = std::min(ringCount, RING_COUNT);
    for (int ring = 0; ring < rings; ++ring) {
        const std::vector<HexCoord2d>& offsets = ringOffsets[ring];
        const auto count = static_cast<int32_t>(offsets.size());
        // Each ring is walked once from a random offset, so that citizens
        // spread over the cells of one ring instead of crowding the first.
        const int32_t start = HexRandom::getUniformInt(0, count - 1);
        for (int32_t step = 0; step < count; ++step) {
            // With the six cells of ring 1 and a start of 4, the offsets are visited as 4, 5, 0,
            // 1, 2, 3. The lookup uses find, so searching empty land adds no entries to cellPool.
            auto cell = cellPool.find(centre + offsets[(start + step) % count]);
            if (cell == cellPool.end()) {
                continue;
            }
            // Class order beats age within a cell: a new task of the first class is taken before
            // an old one of the second.
            for (uint64_t taskClass : taskClasses) {
                auto bucket = cell->second.find(taskClass);
                if (bucket == cell->second.end() || bucket->second.empty()) {
                    continue;
                }
                // Ids grow with time: the smallest is the oldest task.
                const auto taken = firstAccepted(bucket->second, accepts);
                if (taken == bucket->second.end()) {
                    continue;
                }
                // Copied out first, because the erase invalidates the iterator.
                const uint64_t taskId = *taken;
                bucket->second.erase(taken);
                // Once taken, the task is unknown here: getTaskCell answers NO_CELL, and its later
                // erasure event changes nothing.
                taskCells.erase(taskId);
                return taskId;
            }
        }
    }
    return 0;
}

uint64_t HexCityTaskManager::getAvailableTaskWithoutPos(const std::vector<uint64_t>& taskClasses,
                                                        const TaskFilter& accepts) {
    // Same choice as within one cell, but taskCells needs no update, since tasks without a place
    // are never entered there.
    for (uint64_t taskClass : taskClasses) {
        auto bucket = unpositionedPool.find(taskClass);
        if (bucket == unpositionedPool.end() || bucket->second.empty()) {
            continue;
        }
        const auto taken = firstAccepted(bucket->second, accepts);
        if (taken == bucket->second.end()) {
            continue;
        }
        const uint64_t taskId = *taken;
        bucket->second.erase(taken);
        return taskId;
    }
    return 0;
}

HexCoord2d HexCityTaskManager::getTaskCell(uint64_t taskId) const {
    auto found = taskCells.find(taskId);
    return found == taskCells.end() ? NO_CELL : found->second;
}

std::vector<uint64_t> HexCityTaskManager::getAllAvailableTasks() const {
    std::vector<uint64_t> all;
    for (const auto& [cell, classes] : cellPool) {
        for (const auto& [taskClass, ids] : classes) {
            all.insert(all.end(), ids.begin(), ids.end());
        }
    }
    for (const auto& [taskClass, ids] : unpositionedPool) {
        all.insert(all.end(), ids.begin(), ids.end());
    }
    return all;
}

// Sums the set sizes, which gives the length of getAllAvailableTasks without building the list.
int HexCityTaskManager::getNumAvailableTasks() const {
    size_t count = 0;
    for (const auto& [cell, classes] : cellPool) {
        for (const auto& [taskClass, ids] : classes) {
            count += ids.size();
        }
    }
    for (const auto& [taskClass, ids] : unpositionedPool) {
        count += ids.size();
    }
    return static_cast<int>(count);
}

void HexCityTaskManager::removeAllTasks() {
    HexTaskManager* tasks = world->getTaskManager();
    if (tasks == nullptr) {
        return;
    }
    // The erasures reach this pool later, through TASK_ERASED_EVENT, and find
    // nothing left to unfile.
    const std::vector<uint64_t> open = getAllAvailableTasks();
    // The ids are copied before the maps are cleared, so the removal loop walks a local list that
    // no event handler can change under it.
    cellPool.clear();
    taskCells.clear();
    unpositionedPool.clear();
    for (uint64_t taskId : open) {
        tasks->removeTask(taskId);
    }
}

HexCoord2d HexCityTaskManager::calculateCoordCell(const HexCoord& pos) {
    // The lattice vectors (11, 10) and (-10, 21) span 331 columns, the columns
    // within distance 10 of one column; this inverts them in doubles and
    // rounds to the nearest lattice point, halves away from zero.
    constexpr double INVERSE_CELL_SIZE = 1.0 / 331.0;
    // Both products are formed in 64 bits, so that large coordinates do not overflow. For column
    // (12, 9), b = (99 - 120) / 331 = -0.063 and a = (9 + 1.332) / 10 = 1.033, which rounds to
    // cell (1, 0).
    const double b = static_cast<double>(11 * static_cast<int64_t>(pos.r) - 10 * static_cast<int64_t>(pos.q)) *
                     INVERSE_CELL_SIZE;
    // Needs b before rounding: a rounding error of up to 0.5 in b would shift a by up to 1.05,
    // more than a whole cell.
    const double a = (static_cast<double>(pos.r) - 21.0 * b) * 0.1;
    return HexCoord2d(static_cast<int32_t>(std::round(a)), static_cast<int32_t>(std::round(b)));
}

// Multiplies the cell by the two lattice vectors, the exact inverse of calculateCoordCell for
// centres: cell (1, 1) gives column (1, 31), and that column gives b = 331 / 331 = 1 and a = (31 -
// 21) / 10 = 1 again.
HexCoord2d HexCityTaskManager::superHexGridToWorld(const HexCoord2d& cell) {
    return HexCoord2d(11 * cell.q - 10 * cell.r, 10 * cell.q + 21 * cell.r);
}

void HexCityTaskManager::processTaskErasedEvent(HexEvent* event) {
    const uint64_t taskId = event->getValue<uint64_t>(HexEvent::TASK_ID);
    HexTaskManager* tasks = world->getTaskManager();
    // The class selects the bucket, so unfiling depends on the task manager still answering for
    // this task while the event is handled.
    const uint64_t taskClass = tasks != nullptr ? tasks->getTask(taskId)->getTaskClass() : 0;
    if (auto filed = taskCells.find(taskId); filed != taskCells.end()) {
        // Looked up, not indexed: the entry exists for every filed task.
        if (auto cell = cellPool.find(filed->second); cell != cellPool.end()) {
            if (auto bucket = cell->second.find(taskClass); bucket != cell->second.end()) {
                bucket->second.erase(taskId);
            }
        }
        taskCells.erase(filed);
        return;
    }
    // Reached also for tasks already taken and for tasks of other pools; erasing an id the set
    // does not hold does nothing.
    if (auto bucket = unpositionedPool.find(taskClass); bucket != unpositionedPool.end()) {
        bucket->second.erase(taskId);
    }
}
