// Keeps, for every container inside a creature's inventory tree, the creature
// that owns it, and turns every change of such a container into an
// INVENTORY_UPDATE_EVENT for that creature (on which its statistics, active
// weapon and blocked-statistic icons follow its inventory). Also knows each
// creature's stomach. Filled only from events: creatures created and
// destroyed, and container slot changes; nothing of it is saved.
//
// Main thread only (event dispatch).
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class EventSubscription;
class HexEvent;
class HexWorld;

class HexInventoryTracker {
public:
    // Subscribes to CREATURE_CREATED_EVENT, CREATURE_DESTROYED_EVENT and CONTAINER_UPDATE_EVENT.
    explicit HexInventoryTracker(HexWorld* world);
    virtual ~HexInventoryTracker();
    HexInventoryTracker(const HexInventoryTracker&) = delete;
    HexInventoryTracker& operator=(const HexInventoryTracker&) = delete;

    // The creature whose inventory tree holds the container, else the
    // creature whose stomach it is, else 0.
    uint64_t getContainerOwner(uint64_t containerId) const;

    void processCreatureCreatedEvent(HexEvent* event);
    void processCreatureDestroyedEvent(HexEvent* event);
    void processContainerUpdateEvent(HexEvent* event);

private:
    HexWorld* world; // not owned
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
    std::unordered_map<uint64_t, uint64_t> inventories; // container id -> creature id, nested ones included
    std::unordered_map<uint64_t, uint64_t> stomachs;    // stomach container id -> creature id
};
