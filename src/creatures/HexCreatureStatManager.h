// Derives every creature's effective statistics from its base values, the
// items in its inventory container and its stat effects. On the way it picks
// the weapon the creature fights with (the requested hand slot, else the
// hand-slot weapon with the best expected attack), sets its attack and
// defence roll ids, adds the blocks and weight of what it carries, grants the
// abilities of carried items and re-anchors the current values (health,
// stamina, manas, nutrition) whose capacity has shrunk. Only changed effective
// values are written, so a recalculation that changes nothing says nothing.
//
// Recalculates on creation, inventory updates, stat-effect updates and
// base-value updates; ignores them while a world loads and recalculates every
// creature once when loading completes. Built only on the server.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class EventSubscription;
class HexEvent;
class HexWorld;

class HexCreatureStatManager {
public:
    explicit HexCreatureStatManager(HexWorld* world);
    virtual ~HexCreatureStatManager();
    HexCreatureStatManager(const HexCreatureStatManager&) = delete;
    HexCreatureStatManager& operator=(const HexCreatureStatManager&) = delete;

    // Rebuilds the creature's effective array; a dead creature keeps its last values.
    void recalculateCreatureStats(uint64_t creatureId);
    // Takes the abilities the item carries away from the creature (0: nothing).
    void removeOldItemAbilities(uint64_t creatureId, uint64_t itemId);

    void processCreatureCreatedEvent(HexEvent* event);
    void processInventoryUpdateEvent(HexEvent* event);
    void processStatEffectUpdateEvent(HexEvent* event);
    void processPropertyUpdateEvent(HexEvent* event);
    void processWorldLoadingStartEvent(HexEvent* event);
    void processWorldLoadingCompleteEvent(HexEvent* event);

private:
    HexWorld* world;      // the owning world (not owned)
    bool loading = false; // between world-loading start and completion
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
