// The client's connection to its server. From the start it sends its version
// request (and again at every heartbeat until the server's verdict), asks for
// the server's tick at every heartbeat, mirrors every request ClientRequests
// lists from the local bus to the server (but one for creature 0 of a kind
// that speaks for the player's own creature), and turns the client's cache
// misses into information requests. It answers the server's gate ticket,
// takes the server's verdict on its version, and hands every other event to
// the client's remote action handler.
//
// Main thread only.
#pragma once

#include "client/NewsRecency.h"
#include "client/RequestPacing.h"
#include "network/ConnectionHandler.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>

class ClientConnectionHandler : public ConnectionHandler {
public:
    // A client asks for the server's tick this often (steady ticks, paused or not),
    static constexpr uint32_t HEARTBEAT_STEADY_TICKS = 100;
    // and at least this often by the wall clock: a client whose frames run
    // slow (a loaded machine, a software renderer) runs fewer steady ticks
    // than the clock, and its server ends a link silent for some seconds.
    static constexpr std::chrono::milliseconds HEARTBEAT_TIME{1000};
    // Tickets a client answers at most, one a heartbeat, before it gives up:
    // a server (or a forged source) that answers every request with a new
    // ticket and never with its verdict would otherwise be asked for good.
    static constexpr uint32_t MAX_TICKETS_ANSWERED = 5;
    // A missing thing is asked for once; again when no answer came within
    // this many steady ticks (the request or the answer may be lost), each
    // further wait twice the last, up to MISS_LONGEST_WAIT_STEADY_TICKS
    // (RequestPacing).
    static constexpr uint32_t MISS_RETRY_STEADY_TICKS = 300;
    static constexpr uint32_t MISS_LONGEST_WAIT_STEADY_TICKS = 6000;
    // A graphic still missing after its answer (a window whose sheets were not
    // loaded when it came drops it) is asked again at most this often.
    static constexpr uint32_t GRAPHICS_REASK_STEADY_TICKS = 6000;
    // A gap's request for what was lost (LOST_PACKETS_REQUEST_EVENT) may be
    // lost in turn: it is sent again after each of these waits (steady
    // ticks); the server takes each lost number once, so a repeat that
    // finds it taken costs nothing but its own bytes. Three sends: at 10 %
    // loss each way one gap in a thousand loses all three, fewer than the
    // one in a hundred whose repair and the repair's second copy are both
    // lost; more sends would only add to what a lossy link costs each way.
    static constexpr std::array<uint32_t, 2> LOST_REQUEST_REPEATS{50, 300};
    // Lost requests waiting for a repeat, at most; a link that loses more
    // than this in a second asks for its area anew instead.
    static constexpr std::size_t MAX_LOST_REQUESTS_WAITING = 256;
    // A datagram missing from the server's numbering is named as lost only
    // after this many steady ticks: links deliver some datagrams late, behind
    // newer ones, and one that comes meanwhile costs no repair.
    static constexpr uint32_t LATE_WAIT_STEADY_TICKS = 20;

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
    // Replaces HEARTBEAT_TIME for this connection (tests that count the beats
    // by steady ticks alone set a long one).
    void setHeartbeatTime(std::chrono::steady_clock::duration time) { heartbeatTime = time; }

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
    // Misses asked for and not answered yet, all kinds together.
    std::size_t unansweredRequestCount() const;

protected:
    std::string checkPeerEvent(const HexEvent& event) const override;
    bool takeOutOfBand(const HexEvent& event) override;
    bool passesUnproven(std::span<const uint8_t> datagram) override;
    bool handleOwnEvent(HexEvent& event) override;
    // Notes the numbers skipped as missing; they are named once overdue.
    void onSequenceGap(uint32_t last, uint32_t number) override;
    // A late datagram is applied unless newer news of a thing it names was (NewsRecency).
    bool takesLate(const HexEvent& event, uint32_t number) override;
    void onTaken(const HexEvent& event, uint32_t number) override;

private:
    // The server's DISCONNECT_EVENT names the server's own id for the link:
    // it is made to name this connection, which it ends.
    void adoptServerDisconnect(HexEvent& event) const;
    // Columns a side of the client's copy of the terrain; 0 without one.
    int32_t clientTerrainSize() const;
    // Posts the request when the pacing of its kind lets the miss ask.
    static void askFor(RequestPacing& pacing, uint64_t id, std::unique_ptr<HexEvent> request);
    // An answer (or a mirrored record) of a thing the client may have asked for.
    void noteArrival(const HexEvent& event);

    // Ends the handshake for the reason: nothing more is sent.
    void giveUp(std::string reason);
    // Names the numbers missing for LATE_WAIT_STEADY_TICKS, a request a run
    // of them, and reports their gaps.
    void nameOverdueGaps();
    // A gap was seen: each miss may ask again at once.
    void letMissesAskAgain();
    // Sends the lost request and keeps it for its repeats.
    void askForLost(uint32_t first, uint32_t amount);
    // Sends again the lost requests whose repeat is due.
    void repeatLostRequests();

    struct LostRequest {
        uint32_t first;
        uint32_t amount;
        uint32_t sentSteadyTick; // when it was first sent
        std::size_t repeats;     // repeats sent so far
    };
    std::deque<LostRequest> lostRequests; // oldest first
    std::map<uint32_t, uint32_t> missing;  // numbers not received, to the steady tick since which they are missing
    NewsRecency recency;                   // the number last applied for each thing of the copy
    uint64_t linkKey = 0;                  // the server's secret for this link, from its verdict

    std::unique_ptr<EventSubscription> heartbeatSubscription;
    std::unique_ptr<EventSubscription> heartbeatClockSubscription; // every steady tick: is a beat due by the clock?
    std::chrono::steady_clock::duration heartbeatTime = HEARTBEAT_TIME;
    std::chrono::steady_clock::time_point lastHeartbeatTime = std::chrono::steady_clock::now();
    uint32_t ticketsAnswered = 0;           // tickets answered in all
    bool ticketAnsweredInHeartbeat = false; // one was answered since the last heartbeat
    // Each kind of miss at its own pace, keyed by the thing's id.
    RequestPacing creatureRequests{MISS_RETRY_STEADY_TICKS, MISS_LONGEST_WAIT_STEADY_TICKS, MISS_RETRY_STEADY_TICKS};
    RequestPacing containerRequests{MISS_RETRY_STEADY_TICKS, MISS_LONGEST_WAIT_STEADY_TICKS, MISS_RETRY_STEADY_TICKS};
    RequestPacing itemRequests{MISS_RETRY_STEADY_TICKS, MISS_LONGEST_WAIT_STEADY_TICKS, MISS_RETRY_STEADY_TICKS};
    RequestPacing abilityRequests{MISS_RETRY_STEADY_TICKS, MISS_LONGEST_WAIT_STEADY_TICKS, MISS_RETRY_STEADY_TICKS};
    RequestPacing stringRequests{MISS_RETRY_STEADY_TICKS, MISS_LONGEST_WAIT_STEADY_TICKS, MISS_RETRY_STEADY_TICKS};
    RequestPacing diceBonusRequests{MISS_RETRY_STEADY_TICKS, MISS_LONGEST_WAIT_STEADY_TICKS, MISS_RETRY_STEADY_TICKS};
    // Every answer builds a sheet: a graphic missed after its answer waits long.
    RequestPacing graphicsRequests{MISS_RETRY_STEADY_TICKS, MISS_LONGEST_WAIT_STEADY_TICKS,
                                   GRAPHICS_REASK_STEADY_TICKS};
};
