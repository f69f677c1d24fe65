// Reserves items for tasks within a city (one per server world), so that the
// city's creators and executors leave an item to the task that claimed it. A
// claim is held under a claim id: the claiming task's own id, or the id of the
// multi task that took the task over. It ends by itself when the task whose id
// is the claim id is erased, or when the item is deleted. Claims are advisory:
// a second claim is refused, but nobody is stopped from using an item. Items
// of tasks that belong to no city (city 0) are never reserved.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class EventSubscription;
class HexEvent;

class HexTaskItemClaimManager {
public:
    // item id -> claim id (0: unclaimed, the claim was cleared)
    using ItemClaims = std::unordered_map<uint64_t, uint64_t>;

    HexTaskItemClaimManager();
    virtual ~HexTaskItemClaimManager();
    HexTaskItemClaimManager(const HexTaskItemClaimManager&) = delete;
    HexTaskItemClaimManager& operator=(const HexTaskItemClaimManager&) = delete;

    // True when the item is now held by the claim id in the city, or when the
    // city is 0; false when another claim id holds it there.
    bool claimItem(uint64_t itemId, uint64_t cityId, uint64_t claimId);
    // The claim id holding the item in the city; 0 when none.
    uint64_t getItemClaim(uint64_t itemId, uint64_t cityId) const;
    // Ends the claim that this claim id holds on the item in the city; a claim
    // held by another id stays.
    void clearItemClaim(uint64_t itemId, uint64_t cityId, uint64_t claimId);
    // city id -> item claims; cleared claims stay listed with claim id 0 until
    // their item is deleted (the debug web server lists them).
    const std::unordered_map<uint64_t, ItemClaims>& getAllClaims() const { return claims; }

    void processItemDeletedEvent(HexEvent* event);

private:
    std::unordered_map<uint64_t, ItemClaims> claims;
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
    // claim id -> item id -> the watch that ends the claim when the task whose
    // id is the claim id is erased
    std::unordered_map<uint64_t, std::unordered_map<uint64_t, std::unique_ptr<EventSubscription>>> claimSubscriptions;
};
