// Turns three item requests into the requests of the systems that carry them
// out, changing no state itself: using an item becomes an ability-use
// request for each of its self-targeted abilities usable from the inventory;
// opening a container item opens its container (or tells the creature it
// cannot reach it); consuming the item that carries an ability becomes a
// removal of one unit, or a forced move of one unit into the container the
// consuming ability names (the stomach, a planter); never an occupant's
// destruction to make room.
//
// Main thread only.
#pragma once

#include "geometry/HexCoord.h"

#include <cstdint>
#include <memory>
#include <vector>

class EventSubscription;
class HexEvent;
class HexWorld;

class HexItemUseHandler {
public:
    // Subscribes to ITEM_USE_REQUEST_EVENT, OPEN_CONTAINER_REQUEST_EVENT and
    // CONSUME_ITEM_FROM_ABILITY_REQUEST_EVENT, in this order.
    explicit HexItemUseHandler(HexWorld* world);
    virtual ~HexItemUseHandler();
    HexItemUseHandler(const HexItemUseHandler&) = delete;
    HexItemUseHandler& operator=(const HexItemUseHandler&) = delete;

    // ---- Questions the network asks of a peer's request: a peer uses and
    // opens items only for its own creature. Consumption comes from the
    // server's abilities and never from a peer.
    static bool mayPeerRequestItemUse(const HexEvent& request, uint64_t controlledCreatureId);
    static bool mayPeerRequestOpenContainer(const HexEvent& request, uint64_t controlledCreatureId);
    static bool mayPeerRequestConsume(const HexEvent& request, uint64_t controlledCreatureId);

    // Sends the ability-use requests for the item's self-targeted abilities
    // that may be used from the inventory, in the item's ability order.
    void useItem(uint64_t itemId, uint64_t creatureId, const HexCoord& pos);

    // Whether a consumed item can go into the container: container 0 (the
    // item is only removed) or one with an empty slot. Eating asks this
    // before it feeds, so that a full stomach neither feeds nor takes the food.
    static bool canTakeConsumedItem(HexWorld* world, uint64_t containerId);

    void processItemUseRequestEvent(HexEvent* event);
    void processOpenContainerRequestEvent(HexEvent* event);
    void processConsumeItemFromAbilityRequestEvent(HexEvent* event);

private:
    HexWorld* world; // the owning world (not owned)
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
