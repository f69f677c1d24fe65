// Answers what a creature's brain is doing right now, as the debug views ask
// it: a BEHAVIOR_INFO_REQUEST_EVENT gets a BEHAVIOR_INFO_EVENT on the bus,
// and the network and the debug web server build the same answer on demand
// with makeBehaviorInfoEvent. Built by a server's world only.
//
// Main thread, or a debug web request while the main thread is parked.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class EventSubscription;
class HexEvent;
class HexWorld;

class HexDebugManager {
public:
    explicit HexDebugManager(HexWorld* world);
    virtual ~HexDebugManager();
    HexDebugManager(const HexDebugManager&) = delete;
    HexDebugManager& operator=(const HexDebugManager&) = delete;

    // Posts the answer to the request's CREATURE_ID.
    void processBehaviorInfoRequestEvent(HexEvent* event);
    // The answer, not posted: BEHAVIOR_STR names the current behaviour of the
    // creature's brain and, for a sub-brain behaviour, on a second line the
    // current behaviour of the brain it runs (one level). The task texts name
    // the task, its type and class while a task-executing behaviour runs one
    // (a multitask with its subtasks, line by line); empty otherwise.
    std::unique_ptr<HexEvent> makeBehaviorInfoEvent(uint64_t creatureId) const;

private:
    HexWorld* world; // the owning world (not owned)
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
