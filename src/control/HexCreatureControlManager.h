// Which creature the player of this process controls. Every world, server or
// client, owns one; the id changes only through CREATURE_CONTROL_EVENT, which
// the server's log-in (RemoteCreatureHandler), the saved-game control loader
// and, on a client, the network post. Everything that must know the player's
// creature asks getControlledCreatureId: the console, the world's list of
// player creatures (and through it the death penalty, the kill rewards and
// the revival delay), the pause messages and the save logic.
//
// Threads: main thread only, from the event dispatch.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class EventSubscription;
class HexEvent;
class HexWorld;

class HexCreatureControlManager {
public:
    explicit HexCreatureControlManager(HexWorld* world);
    virtual ~HexCreatureControlManager();
    HexCreatureControlManager(const HexCreatureControlManager&) = delete;
    HexCreatureControlManager& operator=(const HexCreatureControlManager&) = delete;

    // 0 when no creature is controlled.
    uint64_t getControlledCreatureId() const { return controlled_creature_id; }

    // On a server an event for a non-zero connection tells a remote client
    // which creature it controls and leaves this process's player alone; on
    // a client every event comes from the server for this very player. An
    // event without its fields throws before anything changes.
    void processCreatureControlEvent(HexEvent* event);

    // Whether a CREATURE_CONTROL_EVENT names this process's own player's
    // creature: on a server only connection 0's does; on a client, or without
    // a world, every one. Every window that follows the player asks this.
    static bool isOwnControlEvent(const HexWorld* world, HexEvent* event);

private:
    HexWorld* world;                     // not owned
    uint64_t controlled_creature_id = 0; // 0: none
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
