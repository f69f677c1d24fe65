// Counts the living creatures of each creature type in the world, from the
// creation and destruction events: spawners read a count before each spawn
// to honour their population cap, and the console lists every count. Players'
// creatures, spawned ones and those made by abilities or commands all count
// alike, by their effective TYPE. A count changes when the event is
// dispatched, not when the creature is made. Server only; not saved (loading
// re-creates the creatures, whose events rebuild the counts).
//
// Main thread only, in event callbacks.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class EventSubscription;
class HexEvent;
class HexWorld;

class HexPopulationManager {
public:
    // Subscribes to CREATURE_CREATED_EVENT and CREATURE_DESTROYED_EVENT.
    explicit HexPopulationManager(HexWorld* world);
    virtual ~HexPopulationManager();
    HexPopulationManager(const HexPopulationManager&) = delete;
    HexPopulationManager& operator=(const HexPopulationManager&) = delete;

    void processCreatureCreatedEvent(HexEvent* event);
    // A destruction never takes a count below 0: a creature whose creation
    // was not counted must not make its type read as a reached cap.
    void processCreatureDestroyedEvent(HexEvent* event);

    // The count of the type; an unseen type is entered with 0.
    uint32_t getCreatureTypePopulation(uint64_t creatureTypeId);
    // Every type seen, by ascending type id; a type keeps its entry at 0.
    const std::map<uint64_t, uint32_t>& getAllPopulations() const { return populations; }

private:
    uint64_t creatureTypeOf(HexEvent* event) const;

    HexWorld* world; // not owned
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
    std::map<uint64_t, uint32_t> populations; // creature type id -> living count
};
