// The server's entry point for ability use. A creature's request
// (ABILITY_USE_REQUEST_EVENT) is refused with a player message when the
// creature is dead, when the ability is neither its own (equipped items
// included) nor that of an item it can reach and may use from where it lies,
// or when the ability's delay group is still on cooldown; otherwise the
// ability is executed, and its own checks may still refuse. An item that
// fires on its own (ABILITY_SELF_USE_REQUEST_EVENT) is executed without a
// user, so no creature check, cost or group applies.
//
// Only a server world builds one; clients keep the use ticks instead
// (HexAbilityClientManager). Main thread only, inside event dispatch.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class EventSubscription;
class HexEvent;
class HexWorld;

class HexAbilityManager {
public:
    // Subscribes to the use request, then to the self-use request.
    explicit HexAbilityManager(HexWorld* world);
    virtual ~HexAbilityManager();
    HexAbilityManager(const HexAbilityManager&) = delete;
    HexAbilityManager& operator=(const HexAbilityManager&) = delete;

    // ---- Questions the network asks of a request that arrived from a peer
    // whose connection controls controlledCreatureId (0 for none). They look
    // only at the event and change nothing. A peer may ask to use an ability
    // for its own creature only, with every field present; it never sends a
    // self-use request, which the server's own items make.
    static bool mayPeerRequestAbilityUse(const HexEvent& request, uint64_t controlledCreatureId);
    static bool mayPeerRequestAbilitySelfUse(const HexEvent& request, uint64_t controlledCreatureId);

    void processAbilityUseEvent(HexEvent* event);
    void processAbilitySelfUseEvent(HexEvent* event);

private:
    // One refusal, in the colour of every refusal of an ability use.
    static void refuse(uint64_t creatureId, const std::string& text);

    HexWorld* world; // the owning world (not owned)
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
