// One peer of the UDP link: a server keeps one per client endpoint, a client
// exactly one for its server. The connection numbers its packets (the
// sequence number only reports gaps: UDP is taken as it comes), runs the
// version handshake, the client's heartbeat and the time-out on both sides,
// and turns each received datagram back into an event: the handshake is
// handled here, information requests are answered here at once, and every
// other event goes to the remote action handler with the id of the creature
// this connection controls. What it mirrors from the local bus to its peer is
// set by its subscriptions: the server lists once the peer's version is
// accepted, the client list from the start.
//
// Every event from the peer is first checked against its kind
// (PeerEventCheck); a refused one raises an error that the network handler
// reports, and changes nothing.
//
// A connection never deletes itself: every way of ending it posts
// DISCONNECT_EVENT, and the network handler deletes it when that is dispatched.
// Main thread only.
#pragma once

#include "geometry/HexCoord.h"
#include "network/NetworkEndpoint.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

class EventSubscription;
class HexEvent;
class HexWorld;
class RemoteActionHandler;
class UdpSocket;

class ConnectionHandler {
public:
    // The fixed buffer of one datagram; an event is never longer.
    static constexpr std::size_t PACKET_SIZE = 1400;
    // A client asks for the server's tick this often (steady ticks, paused or not).
    static constexpr uint32_t HEARTBEAT_STEADY_TICKS = 100;
    // A peer silent for this many game ticks is given up.
    static constexpr uint32_t TIMEOUT_TICKS = 1000;
    // The deadline moves only when it would move by more than this.
    static constexpr uint32_t TIMEOUT_MOVE_TICKS = 100;
    // A peer heard from within this much wall time when its deadline comes
    // is kept: the game clock ran ahead of the wall clock (half the time-out
    // at the tick's length, five heartbeats).
    static constexpr std::chrono::milliseconds TIMEOUT_KEEP_TIME{5000};
    // A missing item, ability or dice bonus is asked for at most once per this many ticks.
    static constexpr uint32_t CACHE_MISS_TICKS = 10;
    // Gap reports ("lost packet") printed for one connection in one tick at most.
    static constexpr uint32_t MAX_GAP_REPORTS_PER_TICK = 8;
    // A server mirrors to its client what happens within this distance of the
    // client's creature.
    static constexpr int32_t MIRROR_RANGE = 25;
    // Datagrams sent to the peer in one steady tick at most; the rest wait in
    // order for the next ticks. A burst (a join in a crowded place answers
    // hundreds of creatures at once) then never outruns the peer's receive
    // buffer, whose overflow UDP drops without a word.
    static constexpr uint32_t PACKETS_PER_TICK = 48;
    // Bytes that may wait to be sent; what comes beyond is dropped with its
    // number spent, so that the peer sees the gap and catches up.
    static constexpr std::size_t MAX_QUEUED_BYTES = 4 * 1024 * 1024;

    ConnectionHandler(const NetworkEndpoint& peer, std::shared_ptr<UdpSocket> socket, bool isServer, HexWorld* world,
                      RemoteActionHandler* remoteActionHandler);
    virtual ~ConnectionHandler();
    ConnectionHandler(const ConnectionHandler&) = delete;
    ConnectionHandler& operator=(const ConnectionHandler&) = delete;

    uint64_t getConnectionId() const { return connectionId; }
    uint64_t getControlledCreatureId() const { return controlledCreatureId; }
    const NetworkEndpoint& getPeer() const { return peer; }
    bool isVersionAccepted() const { return versionAccepted; }
    bool isVersionRejected() const { return versionRejected; }
    // Why the server refused this client ("server version ... does not match
    // client version ..."); empty while it has not.
    const std::string& getVersionRejection() const { return versionRejection; }
    // A server connection whose peer has logged in: the server named it in a
    // creature control or a creature set-up. Before that the peer learns
    // nothing of the world but its tick, size and name.
    bool isLoggedIn() const { return loggedIn; }

    // Numbers the event (its COUNT is overwritten), serializes it and sends
    // it as one datagram. An event too large for a packet or a socket error
    // is raised; the number is spent either way.
    void transmitEvent(HexEvent* event);
    // Parses one received datagram, checks it against its kind, dispatches it
    // and refreshes the time-out. A refused or malformed packet raises an
    // error before anything changes (it does not refresh the time-out).
    void handlePacket(std::span<const uint8_t> packet);
    // The sequence check and the dispatch of one event.
    void handleRemoteEvent(std::unique_ptr<HexEvent> event);

    void processVersionCheckRequestEvent(HexEvent* event);
    void processVersionCheckEvent(HexEvent* event);
    // A client's answer to the server's ticket (ConnectionGate): its version
    // request again, with the ticket, as the first packet of the connection.
    void answerTicket(uint64_t ticket);

    void subscribeToHeartbeatTick();
    void processHeartbeatTickEvent();
    void updateTimeout();
    void processTimeoutTickEvent();
    // Replaces TIMEOUT_KEEP_TIME for this connection (0: every deadline ends a silent peer).
    void setTimeoutKeepTime(std::chrono::steady_clock::duration time) { timeoutKeepTime = time; }
    // Drops what waits to be sent (the link ends) and sends DISCONNECT_EVENT
    // with this connection's id at once; a reason, when given, goes with it
    // as its TEXT, for the peer's player to read.
    void sendDisconnectEvent(const std::string& reason = {});

    // Sends what waits, up to this tick's share; the network handler calls it
    // on every tick.
    void sendQueuedPackets();
    std::size_t getQueuedPacketCount() const { return outgoing.size(); }
    // Packets dropped because the queue was full.
    uint64_t getDroppedPacketCount() const { return droppedPackets; }
    // Called when a gap in the peer's numbering is seen (client side): what
    // was lost is not sent again, so the client's copy must be brought back
    // in line by asking anew.
    void setGapHandler(std::function<void()> handler) { gapHandler = std::move(handler); }

    // The server lists, subscribed once the peer's version is accepted.
    void subscribeToServerEvents();
    // The client list: every request the server must see, and the cache
    // misses turned into information requests.
    void subscribeToClientEvents();
    void processCreatureControlEvent(HexEvent* event);
    void processCreatureSetupRequestEvent(HexEvent* event);
    // Subscriptions around the controlled creature: its own events and the
    // creatures that come within MIRROR_RANGE of it.
    void subscribeToFilteredCreatureServerEvents();
    // Watching a creature mirrors its events to the peer; once per creature.
    void subscribeToCreatureEvents(uint64_t creatureId);
    void unsubscribeFromCreatureEvents(uint64_t creatureId);
    // Stops watching every creature but the controlled one, telling the peer
    // each is out of range: the surroundings of a creature no longer
    // controlled are not mirrored (the new creature's are watched anew).
    void forgetWatchedCreatures();
    void processCreatureProximityEvent(HexEvent* event);
    // Sends the event when its POS lies within MIRROR_RANGE of the controlled creature.
    void transmitPosFilterEvent(HexEvent* event);
    void processTileUpdateEvent(HexEvent* event);
    void processItemUpdateEvent(HexEvent* event);
    void processCreatureUpdateEvent(HexEvent* event);
    void processFlushCreatureInfoTickEvent();
    void processFlushItemInfoTickEvent();
    void processAbilityUpdateEvent(HexEvent* event);
    void processStatEffectUpdateEvent(HexEvent* event);
    bool isWatching(uint64_t creatureId) const { return watchedCreatures.count(creatureId) != 0; }

    // The client's cache misses.
    void processCreatureInvalidEvent(HexEvent* event);
    void processTileInvalidEvent(HexEvent* event);
    void processContainerInvalidEvent(HexEvent* event);
    void processItemInvalidEvent(HexEvent* event);
    void processAbilityInvalidEvent(HexEvent* event);
    void processStringInvalidEvent(HexEvent* event);
    void processDiceBonusInvalidEvent(HexEvent* event);
    void processGraphicsInvalidEvent(HexEvent* event);

    // Answers of the server to a client's information requests.
    void sendServerTickEvent();
    void sendTerrainSizeEvent();
    void sendWorldInfoEvent();
    void sendStringInfoEvent(uint64_t stringId);
    void sendCreatureInfoEvent(uint64_t creatureId, uint32_t propertyType);
    void sendAttackStatEvent(uint64_t attackStatId);
    void sendAbilitiesInfoEvent(uint64_t creatureId);
    void sendStatEffectUpdateEvent(uint64_t creatureId, uint64_t effectId);
    void sendDiceBonusInfoEvent(uint64_t diceBonusId);
    void sendItemInfoEvent(uint64_t itemId);
    void sendContainerInfoEvent(uint64_t containerId);
    void sendAbilityInfoEvent(uint64_t abilityId);
    void sendBehaviorInfoEvent(uint64_t creatureId);
    void sendGraphicsInfoEvent(uint64_t graphicsId);
    void sendTileInfoEvent(const HexCoord& pos);
    void sendTileItemsEvent(const HexCoord& pos);
    void sendTileCreatures(const HexCoord& pos);
    void sendStatEffectsInfoEvent(uint64_t creatureId);
    void sendCreatureMasterInfoEvents(uint64_t masterId);
    void sendColumnInfoEvents(const HexCoord2d& column);

private:
    // transmitEvent, sent at once past the tick's share when now is set.
    void transmit(HexEvent* event, bool now);
    // Sends the datagram now when nothing waits and the tick's share allows,
    // else queues it (or drops it when the queue is full).
    void sendOrQueue(std::span<const uint8_t> datagram);
    // Takes one datagram of this steady tick's share; false when it is spent.
    bool takeSendShare();
    // On a client, the server's DISCONNECT_EVENT names the server's own id
    // for the link: it is made to name this connection, which it ends.
    void adoptServerDisconnect(HexEvent& event) const;

    // transmitEvent as a bus callback: a mirrored event that cannot be sent
    // is reported and dropped, the bus goes on.
    void transmitFromBus(HexEvent* event);
    // Answers the information request when this connection answers its kind.
    bool answerRequest(const HexEvent& request);
    // A broadcast mirrored to the peer once it has logged in.
    void transmitToLoggedIn(HexEvent* event);
    // Whether a gap may still be reported in this steady tick.
    bool mayReportGap();
    // Columns a side of a client's copy of the terrain; 0 without one.
    int32_t clientTerrainSize() const;
    // True when a miss of the id was asked for less than CACHE_MISS_TICKS ago;
    // otherwise notes the tick of this request.
    static bool askedRecently(std::map<uint64_t, uint32_t>& lastRequests, uint64_t id);

    uint32_t lastSentNumber = 0;     // sequence number of the last packet sent
    uint32_t lastReceivedNumber = 0; // COUNT of the last packet received
    uint64_t connectionId;           // this process's id for the link
    uint64_t controlledCreatureId = 0; // the creature this connection's player controls (server side)
    NetworkEndpoint peer;
    std::shared_ptr<UdpSocket> socket; // shared with the network handler and every connection
    bool server;
    bool versionAccepted = false;
    bool versionRejected = false; // the server refused this client (client side)
    std::string versionRejection;  // the versions that did not match, once refused
    bool loggedIn = false;        // the server named this connection in a control or a set-up (server side)
    std::vector<std::unique_ptr<EventSubscription>> mainSubscriptions;
    std::vector<std::unique_ptr<EventSubscription>> controlledCreatureSubscriptions;
    // Creatures near the controlled one, with the subscriptions that mirror their events.
    std::map<uint64_t, std::vector<std::unique_ptr<EventSubscription>>> watchedCreatures;
    std::map<uint64_t, std::set<uint32_t>> pendingCreatureUpdates; // creature id to property types
    std::set<uint64_t> pendingItemUpdates;
    std::set<uint64_t> diceBonusesSent; // bonuses this peer has been told of
    std::unique_ptr<EventSubscription> heartbeatSubscription; // client only
    std::unique_ptr<EventSubscription> timeoutSubscription;
    uint32_t timeoutTick = 0; // game tick at which the time-out fires
    std::chrono::steady_clock::time_point lastHeardTime; // when the last packet was handled; none yet: the epoch
    std::chrono::steady_clock::duration timeoutKeepTime = TIMEOUT_KEEP_TIME;
    uint32_t gapReportTick = 0; // steady tick of the gap reports counted in gapReports
    uint32_t gapReports = 0;    // gap reports printed in that steady tick
    std::map<uint64_t, uint32_t> lastItemRequest;      // item id to game tick
    std::map<uint64_t, uint32_t> lastAbilityRequest;   // ability id to game tick
    std::map<uint64_t, uint32_t> lastDiceBonusRequest; // dice-bonus id to game tick
    std::deque<std::vector<uint8_t>> outgoing; // numbered datagrams waiting for a share of a tick
    std::size_t outgoingBytes = 0;
    uint64_t droppedPackets = 0;
    uint32_t shareTick = 0;   // steady tick of the share counted in sentInTick
    uint32_t sentInTick = 0;  // datagrams sent in that steady tick
    std::function<void()> gapHandler;
    HexWorld* world;                           // not owned
    RemoteActionHandler* remoteActionHandler;  // not owned
};
