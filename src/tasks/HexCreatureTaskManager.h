// A creature's own queue of tasks (a harvester's harvests, a packer's
// pick-ups, the loadout's stocking and fetching), taken by the creature's
// self-task behaviour strictly in the order they were queued. The queue holds
// ids of ordinary tasks of the task manager; a task whose removal is announced
// leaves the queue wherever it stands, so the queue never hands out a task
// that is gone. Owned by the creature task director.
// Main thread only.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

class EventSubscription;
class HexEvent;
class HexWorld;

class HexCreatureTaskManager {
public:
    // A creature of 0 makes the director's placeholder queue, which keeps nothing.
    HexCreatureTaskManager(uint64_t creatureId, HexWorld* world);
    virtual ~HexCreatureTaskManager();
    HexCreatureTaskManager(const HexCreatureTaskManager&) = delete;
    HexCreatureTaskManager& operator=(const HexCreatureTaskManager&) = delete;

    // Queues a task already held by the task manager at the back, watches its
    // erasure and posts TASK_ASSIGNED_EVENT (this creature, city 0), which
    // wakes the self-task behaviour. A task the task manager does not hold is
    // not queued; one given to the placeholder queue is removed, since nobody
    // would ever take it.
    void addTask(uint64_t taskId);
    // Takes the oldest queued task; 0 when the queue is empty.
    uint64_t getAvailableTask();
    int getNumAvailableTasks() const { return static_cast<int>(queue.size()); }
    // The queued ids, oldest first (debug views).
    const std::list<uint64_t>& getQueue() const { return queue; }
    uint64_t getCreatureId() const { return creatureId; }

    void processTaskErasedEvent(HexEvent* event);

private:
    uint64_t creatureId;             // the owner; 0 for the placeholder
    HexWorld* world;                 // not owned
    std::list<uint64_t> queue;       // the self tasks not taken yet, oldest first
    std::vector<std::unique_ptr<EventSubscription>> subscriptions; // stays empty
    std::unordered_map<uint64_t, std::unique_ptr<EventSubscription>> eraseSubscriptions; // queued task -> its watch
};
