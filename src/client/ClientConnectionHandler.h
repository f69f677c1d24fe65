// The client's connection to its server. From the start it sends its version
// request (and again at every heartbeat until the server's verdict), asks for
// the server's tick at every heartbeat, mirrors every request ClientRequests
// lists from the local bus to the server, and turns the client's cache misses
// into information requests. It answers the server's gate ticket, takes the
// server's verdict on its version, and hands every other event to the
// client's remote action handler.
//
// Main thread only.
#pragma once

#include "network/ConnectionHandler.h"

#include <map>
#include <set>

class ClientConnectionHandler : public ConnectionHandler {
public:
    // A client asks for the server's tick this often (steady ticks, paused or not).
    static constexpr uint32_t HEARTBEAT_STEADY_TICKS = 100;
    // Tickets a client answers at most, one a heartbeat, before it gives up:
    // a server (or a forged source) that answers every request with a new
    // ticket and never with its verdict would otherwise be asked for good.
    static constexpr uint32_t MAX_TICKETS_ANSWERED = 5;
    // A missing item, ability or dice bonus is asked for at most once per this many ticks.
    static constexpr uint32_t CACHE_MISS_TICKS = 10;
    // A custom graphic is asked for once; again only when no answer came
    // within this many steady ticks (the request or the answer may be lost).
    static constexpr uint32_t GRAPHICS_RETRY_STEADY_TICKS = 300;
    // A graphic still missing after its answer (a window whose sheets were not
    // loaded when it came drops it) is asked again at most this often.
    static constexpr uint32_t GRAPHICS_REASK_STEADY_TICKS = 6000;

    // Subscribes its lists and heartbeat and sends its version request.
    ClientConnectionHandler(const NetworkEndpoint& peer, std::shared_ptr<UdpSocket> socket, HexWorld* world,
                            RemoteActionHandler* remoteActionHandler);
    ~ClientConnectionHandler() override;
    // A connection of this side, as the network handler makes one for a peer.
    static std::unique_ptr<ConnectionHandler> make(const NetworkEndpoint& peer, std::shared_ptr<UdpSocket> socket,
                                                   HexWorld* world, RemoteActionHandler* remoteActionHandler);

    void processVersionCheckEvent(HexEvent* event);
    // The answer to the server's ticket (ConnectionGate): the version request
    // again, with the ticket, as the first packet of the connection. A second
    // ticket in one heartbeat is passed over; one past MAX_TICKETS_ANSWERED
    // ends the handshake as a refusal would (getVersionRejection says why).
    void answerTicket(uint64_t ticket);

    void subscribeToHeartbeatTick();
    void processHeartbeatTickEvent();

    // The client list: every request the server must see, and the cache
    // misses turned into information requests.
    void subscribeToClientEvents();

    // The client's cache misses.
    void processCreatureInvalidEvent(HexEvent* event);
    void processTileInvalidEvent(HexEvent* event);
    void processContainerInvalidEvent(HexEvent* event);
    void processItemInvalidEvent(HexEvent* event);
    void processAbilityInvalidEvent(HexEvent* event);
    void processStringInvalidEvent(HexEvent* event);
    void processDiceBonusInvalidEvent(HexEvent* event);
    void processGraphicsInvalidEvent(HexEvent* event);
    // The server's answer: the graphic is not asked for again.
    void processCustomGraphicsDefinitionEvent(HexEvent* event);

protected:
    std::string checkPeerEvent(const HexEvent& event) const override;
    bool takeOutOfBand(const HexEvent& event) override;
    bool handleOwnEvent(HexEvent& event) override;
    void onSequenceGap() override { callGapHandler(); }

private:
    // The server's DISCONNECT_EVENT names the server's own id for the link:
    // it is made to name this connection, which it ends.
    void adoptServerDisconnect(HexEvent& event) const;
    // Columns a side of the client's copy of the terrain; 0 without one.
    int32_t clientTerrainSize() const;
    // True when a miss of the id was asked for less than CACHE_MISS_TICKS ago;
    // otherwise notes the tick of this request.
    static bool askedRecently(std::map<uint64_t, uint32_t>& lastRequests, uint64_t id);

    // Ends the handshake for the reason: nothing more is sent.
    void giveUp(std::string reason);

    std::unique_ptr<EventSubscription> heartbeatSubscription;
    uint32_t ticketsAnswered = 0;           // tickets answered in all
    bool ticketAnsweredInHeartbeat = false; // one was answered since the last heartbeat
    std::map<uint64_t, uint32_t> lastItemRequest;      // item id to game tick
    std::map<uint64_t, uint32_t> lastAbilityRequest;   // ability id to game tick
    std::map<uint64_t, uint32_t> lastDiceBonusRequest; // dice-bonus id to game tick
    // Every draw of a graphic without a sheet reports a miss, frame after
    // frame, and every answer builds a sheet: a miss is asked for once.
    std::map<uint64_t, uint32_t> graphicsAsked; // graphics id to the steady tick of its last request
    std::set<uint64_t> graphicsAnswered;        // graphics ids the server has defined to this client
};
