// What a creature leaves when it dies: its corpse on its cell, filled with the
// items it loses from its inventory, then the loot of its loot table, then the
// contents of its stomach, as far as the corpse has room. A player's main
// creature loses only the item of one randomly drawn inventory slot and every
// container item it carries; every other creature loses its whole inventory.
// A creature without a corpse leaves nothing and keeps its items.
//
// Server only; runs in the dispatch of DEATH_EVENT while the dead creature is
// still in the world. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class EventSubscription;
class HexEvent;
class HexWorld;

class HexLootManager {
public:
    // Subscribes to DEATH_EVENT.
    explicit HexLootManager(HexWorld* world);
    virtual ~HexLootManager();
    HexLootManager(const HexLootManager&) = delete;
    HexLootManager& operator=(const HexLootManager&) = delete;

    void processCreatureDeathEvent(HexEvent* event);
    // The death sequence for a creature, without an event.
    void spawnLoot(uint64_t creatureId);
    // Makes and places the corpse; its id, 0 when the creature has no corpse.
    uint64_t spawnCorpse(uint64_t creatureId);
    // Moves the lost inventory items into the corpse's container.
    void dropLostItems(uint64_t creatureId, uint64_t corpseId);
    // Moves the stomach's items into the corpse's container.
    void dropStomachItems(uint64_t creatureId, uint64_t corpseId);

private:
    // Moves the item with its whole stack into the first empty slot of the
    // corpse's container; false when there is none.
    bool moveIntoCorpse(uint64_t itemId, uint64_t corpseContainerId);

    HexWorld* world; // not owned
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
