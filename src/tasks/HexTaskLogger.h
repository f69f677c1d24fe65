// The recent history of tasks, for the debug web server: one log per city and
// one per creature for its own tasks (those assigned without a city), saying
// which task went to whom, when, where and how it ended. It learns everything
// from the task events and never changes a task. A log holds one record per
// task id, read in ascending task id; a city log keeps at most 100000 records
// and a creature log 1000, the smallest task ids leaving first.
//
// Main thread (event callbacks); the web server reads the logs from its
// request threads only while the main thread is parked, so there is no lock.
#pragma once

#include "tasks/HexTaskLog.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class EventSubscription;
class HexEvent;
class HexWorld;

class HexTaskLogger {
public:
    // One log: a record per task id, read in ascending task id.
    using TaskBuffer = HexTaskLog;

    static constexpr std::size_t MAX_CITY_RECORDS = 100000;
    static constexpr std::size_t MAX_CREATURE_RECORDS = 1000;

    explicit HexTaskLogger(HexWorld* world);
    virtual ~HexTaskLogger();
    HexTaskLogger(const HexTaskLogger&) = delete;
    HexTaskLogger& operator=(const HexTaskLogger&) = delete;

    // The city's log, or a shared empty log when it has none (none is made).
    // The reference stays valid until the main thread runs on.
    const TaskBuffer& getCityTaskLog(uint64_t cityId) const;
    // A new log of every record that concerns the creature: the records of its
    // city's log that name it, overlaid by its own log. It has no limit.
    TaskBuffer getCreatureTaskLog(uint64_t creatureId) const;

    // A record for each subtask of a multi task (made first), then one for the
    // task itself; each replaces the task's earlier record and watches its
    // erasure. City 0 logs under the creature.
    void processTaskAssignedEvent(HexEvent* event);
    // Closes the task's record with the event's result.
    void processTaskFinishedEvent(HexEvent* event);
    // Drops the creature's own log; city logs keep its records.
    void processCreatureDestroyedEvent(HexEvent* event);
    // The task left the task manager: a record still open is closed as failed.
    void processTaskErasedEvent(uint64_t cityId, uint64_t creatureId, uint64_t taskId);

private:
    TaskInfo makeTaskInfo(uint64_t taskId, uint64_t creatureId, uint64_t cityId);
    // Stores in the city's log when the city is not 0, else in the creature's,
    // and watches the task's erasure.
    void logTask(TaskInfo info);
    void addTaskToBuffer(const TaskInfo& info, uint64_t cityId);
    void addTaskToCreatureBuffer(const TaskInfo& info, uint64_t creatureId);
    void watchErasure(uint64_t cityId, uint64_t creatureId, uint64_t taskId);

    HexWorld* world;         // not owned
    uint64_t orderCount = 0; // records made so far
    std::unordered_map<uint64_t, TaskBuffer> cityBuffers;     // city id -> its log
    std::unordered_map<uint64_t, TaskBuffer> creatureBuffers; // creature id -> its own tasks' log
    std::vector<std::unique_ptr<EventSubscription>> eventSubscriptions;
    std::unordered_map<uint64_t, std::unique_ptr<EventSubscription>> erasedSubscriptions; // task id -> its erasure watch
};
