// The one owner of every task of the world (one per server world). It
// announces each new task (TASK_CREATED_EVENT), answers look-ups by id for
// everybody else, removes a task on request or on TASK_ABORT_REQUEST_EVENT,
// and destroys the task object 100 ticks after announcing its removal
// (TASK_ERASED_EVENT), so that everybody reacting to the removal can still
// read it. Holders keep ids, never pointers: a look-up of an id that is gone
// finds the placeholder task, not freed memory.
// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class EventSubscription;
class HexEvent;
class HexTask;
class HexWorld;

class HexTaskManager {
public:
    // Ticks between the announcement of a removal and the erasure of the task.
    static constexpr uint32_t ERASE_DELAY_TICKS = 100;

    explicit HexTaskManager(HexWorld* world);
    virtual ~HexTaskManager();
    HexTaskManager(const HexTaskManager&) = delete;
    HexTaskManager& operator=(const HexTaskManager&) = delete;

    // Takes the task over and posts TASK_CREATED_EVENT. A task whose id is
    // already held is destroyed at once and the stored one stays; the event is
    // posted and the id returned all the same.
    uint64_t addTask(std::unique_ptr<HexTask> task);
    // The task, or the process-wide placeholder (NO_TASK, class 0, city 0) for
    // an id not held; never null. Valid until the task's erasure.
    HexTask* getTask(uint64_t id) const;
    // Whether the id names a task still held (removal announced or not).
    bool hasTask(uint64_t id) const;
    // Every task held, those awaiting erasure included (the debug views list it).
    const std::unordered_map<uint64_t, std::unique_ptr<HexTask>>& getAllTaks() const { return tasks; }

    // Announces the removal (a multi task's subtasks first, front to back) and
    // erases the task 100 ticks later. An id not held does nothing.
    void removeTask(uint64_t id);
    // Destroys the task now; an id not held is ignored.
    void eraseTaskDelayed(uint64_t id);

    void processTaskAbortedEvent(HexEvent* event);

private:
    HexWorld* world; // not owned
    std::unordered_map<uint64_t, std::unique_ptr<HexTask>> tasks;
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
    // The pending erasure one-shots per task id (a task removed twice has two).
    // Owned here so that a task manager destroyed first cancels them.
    std::map<uint64_t, std::vector<std::unique_ptr<EventSubscription>>> pendingErasures;
};
