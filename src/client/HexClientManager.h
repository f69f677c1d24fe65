// The first exchange of a client with its server, once the server has
// accepted the client's version: it asks for the server's tick, the terrain
// size and the world's name and uid, and logs the player in with the profile
// uid. The last three are asked again every RETRY_STEADY_TICKS steady ticks
// until their answers have come (UDP may lose any of them); the tick needs no
// retry, since the connection's heartbeat asks for it anyway.
//
// The profile uid is the player's only credential: it is kept here to be
// sent to the server and is never printed.
//
// Clients only; main thread only.
#pragma once

#include <cstdint>
#include <memory>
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

    bool isTerrainSizePending() const { return terrainSizePending; }
    bool isWorldInfoPending() const { return worldInfoPending; }
    bool isProfileSetupPending() const { return profileSetupPending; }
    uint64_t getConnectionId() const { return connectionId; }

private:
    void armRetry();

    HexWorld* world; // not owned
    bool terrainSizePending = false;
    bool worldInfoPending = false;
    bool profileSetupPending = false;
    std::string profileUid;
    uint64_t connectionId = 0; // from the last NEW_CLIENT_CONNECTION_EVENT
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
    std::unique_ptr<EventSubscription> retrySubscription;
};
