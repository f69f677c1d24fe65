// Digests what creatures ate: each time an item lands on a slot of a
// creature's stomach container, one unit of whatever lies on that slot is
// removed 360000 ticks (one hour of game time) later, through a removal
// request to the item movement handler. A stomach is watched from its
// creature's creation to its destruction; digestions already scheduled run
// regardless. Eating itself is the abilities' and item use's. Built only on
// the server.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class EventSubscription;
class HexEvent;
class HexWorld;

class HexCreatureStomachManager {
public:
    // Ticks from an item's arrival on a stomach slot to its digestion.
    static constexpr uint32_t DIGESTION_DELAY = 360000;

    // Subscribes to CREATURE_CREATED_EVENT and CREATURE_DESTROYED_EVENT.
    explicit HexCreatureStomachManager(HexWorld* world);
    virtual ~HexCreatureStomachManager();
    HexCreatureStomachManager(const HexCreatureStomachManager&) = delete;
    HexCreatureStomachManager& operator=(const HexCreatureStomachManager&) = delete;

    // Removes one unit of the item now on the slot; nothing for an empty slot.
    void digestItem(uint64_t containerId, uint32_t slot);

    void processCreatureCreatedEvent(HexEvent* event);
    void processCreatureDestroyedEvent(HexEvent* event);
    void processStomachUpdateEvent(HexEvent* event);

private:
    HexWorld* world; // the owning world (not owned)
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
    std::map<uint64_t, std::unique_ptr<EventSubscription>> stomachSubscriptions; // stomach container id -> its watch
    // Scheduled digestions hold a weak copy: they do nothing once the manager
    // (and its world) is gone.
    std::shared_ptr<HexCreatureStomachManager*> lifetime;
};
