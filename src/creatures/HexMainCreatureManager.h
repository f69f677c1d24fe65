// Keeps the main creatures alive: the players' creatures, the citizens a
// newly founded city puts into its rooms, and creatures loaded as main
// creatures (each named by a MAIN_CREATURE_CREATED_EVENT). A main creature
// that comes without belongings gets its city room's spawn items; when it
// dies it is revived after a delay (10 seconds for a player's creature, 10
// minutes for a citizen) at its respawn checkpoint, else on a walkable floor
// cell of its room, else at the world's centre, with full health, stamina
// and blue mana, and gets back the spawn items it lost. It stays a main
// creature until it is destroyed. The creature saver and the loot on death
// ask isMainCreature. Server only.
//
// Main thread only, in event and tick callbacks.
#pragma once

#include "geometry/HexCoord.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class EventSubscription;
class HexEvent;
class HexWorld;

class HexMainCreatureManager {
public:
    // Ticks from a death to the revival.
    static constexpr uint32_t PLAYER_REVIVE_DELAY = 1000;
    static constexpr uint32_t CITIZEN_REVIVE_DELAY = 60000;
    // Draws of a room floor cell before the last one drawn is taken as it is.
    static constexpr int FLOOR_DRAWS = 100;

    // Subscribes to MAIN_CREATURE_CREATED_EVENT.
    explicit HexMainCreatureManager(HexWorld* world);
    virtual ~HexMainCreatureManager();
    HexMainCreatureManager(const HexMainCreatureManager&) = delete;
    HexMainCreatureManager& operator=(const HexMainCreatureManager&) = delete;

    // Watches the creature's death and destruction (replacing older watches),
    // schedules its revival when it is dead, and equips it when it carries nothing.
    void processMainCreatureCreatedEvent(HexEvent* event);
    void processDeathEvent(HexEvent* event);
    // The creature is no main creature any more; a pending revival is cancelled.
    void processCreatureDestroyedEvent(HexEvent* event);
    // Schedules the revival, replacing a pending one.
    void subscribeToReviveTick(uint64_t creatureId);
    // Brings the creature back to life (see the class comment).
    void reviveCreature(HexEvent* event, uint64_t creatureId);

    bool isMainCreature(uint64_t creatureId) const { return deathSubscriptions.count(creatureId) != 0; }
    // The tick of the creature's pending (or last) revival; 0 when none was scheduled.
    uint32_t getReviveTick(uint64_t creatureId) const;
    // True when no slot of the creature's inventory holds an item (also without slots).
    bool hasEmptyInventory(uint64_t creatureId) const;
    // Gives each item type of the creature's room's spawn list that it lacks.
    void giveCreatureSpawnItems(uint64_t creatureId);
    // Gives one item of the type on the first free slot that takes it,
    // unless the creature already carries one.
    void giveCreatureSpawnItem(uint64_t creatureId, uint64_t itemTypeId);
    // Where the creature revives: checkpoint, room floor, or world centre.
    HexCoord findRevivePos(uint64_t creatureId) const;

private:
    HexWorld* world; // not owned
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
    // Keys are exactly the current main creatures.
    std::map<uint64_t, std::unique_ptr<EventSubscription>> deathSubscriptions;
    std::map<uint64_t, std::unique_ptr<EventSubscription>> destroyedSubscriptions;
    // The one-shot of each pending (or last) revival.
    std::map<uint64_t, std::unique_ptr<EventSubscription>> reviveSubscriptions;
    std::map<uint64_t, uint32_t> reviveTicks; // creature id -> tick of that revival
};
