// Remembers which creature created an item (a spawned trap, a fire), so that
// what the item later does is credited to that creature. An entry lives until
// the item is deleted; the creature id is kept even after the creature is
// gone. Saved games write and restore the whole map. Server only; main thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class EventSubscription;
class HexEvent;

class HexItemCreatorManager {
public:
    // Subscribes to ITEM_DELETED_EVENT.
    HexItemCreatorManager();
    virtual ~HexItemCreatorManager();
    HexItemCreatorManager(const HexItemCreatorManager&) = delete;
    HexItemCreatorManager& operator=(const HexItemCreatorManager&) = delete;

    // Records the creator, replacing an earlier one.
    void setCreator(uint64_t itemId, uint64_t creatureId);
    // The creator; 0 when the item has none.
    uint64_t getCreator(uint64_t itemId) const;
    const std::map<uint64_t, uint64_t>& getAllCreators() const { return creators; }

    void processItemDeletedEvent(HexEvent* event);

private:
    std::map<uint64_t, uint64_t> creators; // item id -> creature id
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
