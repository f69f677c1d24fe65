// Keeps the self-task queue of every creature that has a self-task behaviour
// (one director per server world). The behaviour asks for its queue when it is
// set up; the world drops the queue when it erases the creature. A creature
// without a queue is answered with a placeholder queue that keeps nothing.
// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class EventSubscription;
class HexCreatureTaskManager;
class HexWorld;

class HexCreatureTaskDirector {
public:
    explicit HexCreatureTaskDirector(HexWorld* world);
    virtual ~HexCreatureTaskDirector();
    HexCreatureTaskDirector(const HexCreatureTaskDirector&) = delete;
    HexCreatureTaskDirector& operator=(const HexCreatureTaskDirector&) = delete;

    // Gives the creature a new, empty queue; a queue it had is destroyed. The
    // tasks of the old queue stay with the task manager.
    void addTaskManager(uint64_t creatureId);
    // Destroys the creature's queue; nothing when it has none.
    void eraseTaskManager(uint64_t creatureId);
    // The creature's queue, or the director's placeholder (creature 0), the
    // same object every time; never null.
    HexCreatureTaskManager* getCreatureTaskManager(uint64_t creatureId);
    const std::map<uint64_t, std::unique_ptr<HexCreatureTaskManager>>& getAllTaskManagers() const {
        return creatureTaskManagers;
    }

private:
    HexWorld* world; // not owned
    std::map<uint64_t, std::unique_ptr<HexCreatureTaskManager>> creatureTaskManagers; // creature id -> queue
    std::vector<std::unique_ptr<EventSubscription>> subscriptions; // stays empty
    // Held by the director rather than process-wide, so that it never refers
    // to a world that has gone.
    std::unique_ptr<HexCreatureTaskManager> invalidManager;
};
