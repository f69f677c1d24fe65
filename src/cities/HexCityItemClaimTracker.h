// Which city claims an item, so that a claimed item that ends up with a
// creature who is not a citizen of that city raises CITY_ITEM_STOLEN_EVENT,
// to which the city's defence reacts. A city claims an item when its stock
// manager counts it on a stock tile, when a city task that picks it up is
// added to the city's pool while it lies on one of the city's floors, or when
// it is split off a claimed stack that is not carried away. The first claim
// holds until the item is deleted, stolen or its claim set to 0.
// (The task system's item claims, which reserve items for tasks, are another
// record.)
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class EventSubscription;
class HexEvent;
class HexWorld;

class HexCityItemClaimTracker {
public:
    explicit HexCityItemClaimTracker(HexWorld* world);
    virtual ~HexCityItemClaimTracker();

    // A city of 0 removes the item's claim; otherwise the claim is recorded
    // only when the item has none (the first claimer keeps it).
    void setItemClaim(uint64_t itemId, uint64_t cityId);
    // The claiming city; 0 when none.
    uint64_t getItemClaimer(uint64_t itemId) const;
    // The claim rule for a task added to a city's pool: a task that picks an
    // item lying on one of the city's floors claims it; a multi task applies
    // the rule to each of its subtasks.
    void processTask(uint64_t taskId, uint64_t cityId);
    // The pick rule itself: claims the item for the city when the tile it
    // physically lies on (following containers outward) is a floor of the city.
    void claimIfOnCityFloor(uint64_t itemId, uint64_t cityId);

    void processTaskAssignedEvent(HexEvent* event);
    void processItemStackSplitEvent(HexEvent* event);
    void processContainerUpdateEvent(HexEvent* event);
    void processItemDeletedEvent(HexEvent* event);

private:
    // The creature carrying what lies in the container; 0 for none.
    uint64_t containerCarrier(uint64_t containerId) const;
    // The city the creature lives in; 0 for none.
    uint64_t cityOf(uint64_t creatureId) const;

    HexWorld* world;                                          // not owned
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
    std::unordered_map<uint64_t, uint64_t> itemClaims;        // item id -> claiming city id
};
