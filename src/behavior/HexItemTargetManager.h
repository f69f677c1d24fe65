// The named item targets of a world: for each creature, any number of target
// names (interned-text ids of the names brain files give) each holding one
// target item. The item target setters write them here; every write is
// announced as ITEM_TARGET_SET_EVENT, also when the value does not change and
// also for 0, and the behaviours that act on an item target take it from that
// announcement.
//
// A creature's item targets are dropped with it when it is destroyed, and an
// entry that points at a deleted item is dropped when the item is deleted,
// both without an announcement: readers already hold the id from the last
// announcement, and the world answers a deleted item without failing.
//
// Built by the server world and owned by it. Main thread only, no locks.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class EventSubscription;
class HexEvent;

class HexItemTargetManager {
public:
    HexItemTargetManager();
    virtual ~HexItemTargetManager();
    HexItemTargetManager(const HexItemTargetManager&) = delete;
    HexItemTargetManager& operator=(const HexItemTargetManager&) = delete;

    // Stores the item (0 for none) under (creature, name) and announces it.
    void setItemTarget(uint64_t creatureId, uint64_t targetNameId, uint64_t itemId);
    // The stored item; 0 when none was set. Creates nothing.
    uint64_t getItemTarget(uint64_t creatureId, uint64_t targetNameId) const;
    // Whether the creature holds any named item target entry (0 values included).
    bool hasTargets(uint64_t creatureId) const { return targets.count(creatureId) != 0; }

    void processItemDeletedEvent(HexEvent* event);
    void processCreatureDestroyedEvent(HexEvent* event);

private:
    // creature -> (target name -> target item); a 0 value stays as an entry
    std::unordered_map<uint64_t, std::unordered_map<uint64_t, uint64_t>> targets;
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
