// The named creature targets of a world: for each creature, any number of
// target names (interned-text ids of the names brain files give) each holding
// one target creature. Behaviours that choose a named target write it here;
// every write is announced as CREATURE_TARGET_SET_EVENT, also when the value
// does not change and also for 0, and the behaviours that act on a named
// target take it from that announcement. A creature's own targets are dropped
// with it when it is destroyed (without an announcement); targets others hold
// on it stay until their owners write them again.
//
// Built by the server world and owned by it. Main thread only, no locks.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class EventSubscription;
class HexEvent;

class HexCreatureTargetManager {
public:
    HexCreatureTargetManager();
    virtual ~HexCreatureTargetManager();
    HexCreatureTargetManager(const HexCreatureTargetManager&) = delete;
    HexCreatureTargetManager& operator=(const HexCreatureTargetManager&) = delete;

    // Stores the target (0 for none) under (creature, name) and announces it.
    void setCreatureTarget(uint64_t creatureId, uint64_t targetNameId, uint64_t targetId);
    // The stored target; 0 when none was set. Creates nothing.
    uint64_t getCreatureTarget(uint64_t creatureId, uint64_t targetNameId) const;
    // Whether the creature holds any named target entry (0 values included).
    bool hasTargets(uint64_t creatureId) const { return targets.count(creatureId) != 0; }

    void processCreatureDestroyedEvent(HexEvent* event);

private:
    // creature -> (target name -> target creature); a 0 value stays as an entry
    std::unordered_map<uint64_t, std::unordered_map<uint64_t, uint64_t>> targets;
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
