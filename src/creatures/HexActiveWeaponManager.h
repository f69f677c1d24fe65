// Remembers, per creature, which inventory slot it asked to fight with (the
// player's weapon choice in the action window). The effective statistics read
// the choice when they pick the weapon whose attack the creature uses; a
// creature without a request fights with its best hand-slot weapon. A request
// ends when its slot is emptied or receives a non-weapon, or when the creature
// is removed. Built only on the server; a client's request arrives through
// the network.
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

class HexActiveWeaponManager {
public:
    // Subscribes to ACTIVE_WEAPON_REQUEST_EVENT, INVENTORY_UPDATE_EVENT and
    // CREATURE_REMOVED_EVENT, in this order.
    explicit HexActiveWeaponManager(HexWorld* world);
    virtual ~HexActiveWeaponManager();
    HexActiveWeaponManager(const HexActiveWeaponManager&) = delete;
    HexActiveWeaponManager& operator=(const HexActiveWeaponManager&) = delete;

    // Whether a peer controlling controlledCreatureId may choose the weapon
    // of the request's creature: only its own.
    static bool mayPeerRequestActiveWeapon(const HexEvent& request, uint64_t controlledCreatureId);

    // The requested inventory slot; -1 without a request.
    int32_t getActiveWeaponRequestSlot(uint64_t creatureId) const;

    void processActiveWeaponRequestEvent(HexEvent* event);
    void processInventoryUpdateEvent(HexEvent* event);
    void processCreatureRemovedEvent(HexEvent* event);

private:
    HexWorld* world;                      // the owning world (not owned)
    std::map<uint64_t, int32_t> requests; // creature id -> requested inventory slot
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
