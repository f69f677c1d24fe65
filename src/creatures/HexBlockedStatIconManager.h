// Shows the blocks of carried items in a creature's status display. The
// statistics add each carried item's BLOCKED_* values straight into the
// creature's blocked properties, so no stat effect stands for them; this
// manager puts one STAT_ICON effect on the creature per carried item and
// non-zero block, with the item's sprite and the text a STAT_DELTA of that
// block would have. The icons change no number. Creations and inventory
// updates are ignored while a world loads; completion rebuilds every
// creature's icons. Built only on the server.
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

class HexBlockedStatIconManager {
public:
    // Subscribes to creation, inventory updates, destruction and the start and
    // completion of world loading, in this order.
    explicit HexBlockedStatIconManager(HexWorld* world);
    virtual ~HexBlockedStatIconManager();
    HexBlockedStatIconManager(const HexBlockedStatIconManager&) = delete;
    HexBlockedStatIconManager& operator=(const HexBlockedStatIconManager&) = delete;

    void addItemIcons(uint64_t creatureId, uint64_t itemId);
    void removeItemIcons(uint64_t creatureId, uint64_t itemId);
    void clearCreatureIcons(uint64_t creatureId);
    // The icons of a living creature's carried items, anew.
    void recalculate(uint64_t creatureId);
    // The source ids of the icons put on the creature for the item.
    std::vector<uint64_t> getItemIcons(uint64_t creatureId, uint64_t itemId) const;

    void processCreatureCreatedEvent(HexEvent* event);
    void processInventoryUpdateEvent(HexEvent* event);
    void processCreatureDestroyedEvent(HexEvent* event);
    void processWorldLoadingStartEvent(HexEvent* event);
    void processWorldLoadingCompleteEvent(HexEvent* event);

private:
    HexWorld* world;      // the owning world (not owned)
    bool loading = false; // between world-loading start and completion
    // Creature id -> item id -> source ids of the icons put on for that item.
    std::map<uint64_t, std::map<uint64_t, std::vector<uint64_t>>> icons;
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
