// The first exchange of a client with its server, once the server has
// accepted the client's version: it asks for the server's tick, the terrain
// size and the world's name and uid, and logs the player in with the profile
// uid. The last three are asked again every RETRY_STEADY_TICKS steady ticks
// until their answers have come (UDP may lose any of them); the tick needs no
// retry, since the connection's heartbeat asks for it anyway.
//
// A new player's request for its creature (CREATURE_CONTROL_REQUEST_EVENT
// with creature id 0, whoever on this client posts it: the creation window,
// or the headless client's answer to the server's set-up request) is the
// rest of the log-in: without its answer the player is left without a
// creature. The last one posted is sent again at the same pace, with the
// same fields, until a CREATURE_CONTROL_EVENT comes or the connection ends.
// The server makes at most one creature per player and answers a repeat
// with the creature it already made. A request for an existing creature is
// no part of the log-in (a server hands a remote player no creature but its
// own) and is sent once, as its sender posted it.
//
// The profile uid is the player's only credential: it is kept here to be
// sent to the server and is never printed.
//
// Clients only; main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class EventSubscription;
class HexEvent;
class HexWorld;

class HexClientManager {
public:
    static constexpr uint32_t RETRY_STEADY_TICKS = 100;

    HexClientManager(HexWorld* world, std::string profileUid);
    virtual ~HexClientManager();
    HexClientManager(const HexClientManager&) = delete;
    HexClientManager& operator=(const HexClientManager&) = delete;

    void processNewConnectionEvent(HexEvent* event);
    void processSteadyTickEvent();
    void processTerrainSizeEvent(HexEvent* event);
    void processWorldInfoEvent(HexEvent* event);
    void processCreatureControlEvent(HexEvent* event);
    void processCreatureSetupRequestEvent(HexEvent* event);
    void processCreatureControlRequestEvent(HexEvent* event);
    void processDisconnectEvent(HexEvent* event);

    bool isTerrainSizePending() const { return terrainSizePending; }
    bool isWorldInfoPending() const { return worldInfoPending; }
    bool isProfileSetupPending() const { return profileSetupPending; }
    bool isCreatureRequestPending() const { return creatureRequest.has_value(); }
    uint64_t getConnectionId() const { return connectionId; }

private:
    // The fields of a new-creature request, as its sender posted them.
    struct CreatureRequest {
        uint64_t connectionId = 0;
        std::string profileUid;
        uint64_t creatureType = 0;
        std::string name;
        bool operator==(const CreatureRequest&) const = default;
    };

    void armRetry();
    bool anyPending() const;

    HexWorld* world; // not owned
    bool terrainSizePending = false;
    bool worldInfoPending = false;
    bool profileSetupPending = false;
    std::optional<CreatureRequest> creatureRequest; // unanswered; repeated at each retry
    std::string profileUid;
    uint64_t connectionId = 0; // from the last NEW_CLIENT_CONNECTION_EVENT
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
    std::unique_ptr<EventSubscription> retrySubscription;
};
