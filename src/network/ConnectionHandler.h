// One peer of the UDP link: a server keeps one per client endpoint
// (ServerConnectionHandler), a client exactly one for its server
// (ClientConnectionHandler). This base holds what both sides share: the
// connection numbers its packets, paces what it sends, runs the time-out and
// turns each received datagram back into an event. UDP delivers late, twice or
// not at all: a datagram numbered at or behind the highest one received is
// never acted on twice nor taken for a gap, and a side takes a late one only
// where it can tell that nothing newer of its kind overtook it (takesLate).
// The side takes the handshake and what it answers itself; every other event goes to the remote action handler with
// the id of the creature this connection controls. What it mirrors from the
// local bus to its peer is set by the side's subscriptions.
//
// After the version verdict every datagram proves that it comes from the
// link's peer (LinkProof): one that does not is dropped before its number is
// weighed, so a forger moves no count, keeps no link alive and is heard by
// nobody. Every event from the peer is then checked against its kind
// (PeerEventCheck, as the side says); a refused one raises an error that the
// network handler reports, and changes nothing.
//
// A connection never deletes itself: every way of ending it posts
// DISCONNECT_EVENT, and the network handler deletes it when that is dispatched.
// Main thread only.
#pragma once

#include "network/NetworkEndpoint.h"
#include "network/ReceivedNumbers.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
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
    // A peer silent for this many game ticks is given up.
    static constexpr uint32_t TIMEOUT_TICKS = 1000;
    // The deadline moves only when it would move by more than this.
    static constexpr uint32_t TIMEOUT_MOVE_TICKS = 100;
    // A peer heard from within this much wall time when its deadline comes
    // is kept: the game clock ran ahead of the wall clock (half the time-out
    // at the tick's length, five heartbeats).
    static constexpr std::chrono::milliseconds TIMEOUT_KEEP_TIME{5000};
    // Gaps in the peer's numbering are reported by bursts: a gap within this
    // many steady ticks of the last one belongs to its burst, which prints
    // one "lost packet" line (its first gap), however many datagrams a lossy
    // link drops in it;
    static constexpr uint32_t GAP_BURST_QUIET_STEADY_TICKS = 100;
    // and a burst that never stills prints a new line this often, the count
    // of the gaps it passed over since the last line after it.
    static constexpr uint32_t GAP_BURST_LONGEST_STEADY_TICKS = 1000;
    // Datagrams sent to the peer in one steady tick at most; the rest wait in
    // order for the next ticks. A burst (a join in a crowded place answers
    // hundreds of creatures at once) then never outruns the peer's receive
    // buffer, whose overflow UDP drops without a word.
    static constexpr uint32_t PACKETS_PER_TICK = 48;
    // Bytes that may wait to be sent, each datagram counted with its own
    // cost (its length record) beside its bytes; what comes beyond is dropped
    // with its number spent, so that the peer sees the gap and catches up.
    static constexpr std::size_t MAX_QUEUED_BYTES = 4 * 1024 * 1024;
    // What waiting costs beside the datagram's bytes: its length record.
    static constexpr std::size_t QUEUED_ENTRY_COST = sizeof(uint16_t);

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
    // Whether the peer's player has logged in; a side without log-ins (the
    // client's) counts as logged in.
    virtual bool isLoggedIn() const { return true; }
    // When this connection was made.
    std::chrono::steady_clock::time_point getOpenedTime() const { return openedTime; }

    // Numbers the event (its COUNT is overwritten), serializes it and sends
    // it as one datagram. An event too large for a packet or a socket error
    // is raised; the number is spent either way.
    void transmitEvent(HexEvent* event);
    // Parses one received datagram, checks it against its kind, dispatches it
    // and refreshes the time-out. A refused or malformed packet raises an
    // error before anything changes (it does not refresh the time-out).
    void handlePacket(std::span<const uint8_t> packet);
    // The sequence check and the dispatch of one event; false when its
    // number was received before (a second copy), which keeps no link alive.
    bool handleRemoteEvent(std::unique_ptr<HexEvent> event);
    // Whether the datagrams of the link carry and must carry the proof.
    bool provesLink() const { return proofKey.has_value(); }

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
    std::size_t getQueuedPacketCount() const { return outgoingLengths.size(); }
    // What waits, counted against MAX_QUEUED_BYTES.
    std::size_t getQueuedBytes() const { return outgoingCost; }
    // Packets dropped because the queue was full.
    uint64_t getDroppedPacketCount() const { return droppedPackets; }
    // Called when a gap in the peer's numbering is seen, on a side that
    // follows gaps (the client's): what was lost is not sent again, so the
    // client's copy must be brought back in line by asking anew.
    void setGapHandler(std::function<void()> handler) { gapHandler = std::move(handler); }

protected:
    ConnectionHandler(const NetworkEndpoint& peer, std::shared_ptr<UdpSocket> socket, HexWorld* world,
                      RemoteActionHandler* remoteActionHandler);

    // The side's check of an event from its peer: empty when it is sound,
    // else why it is refused.
    virtual std::string checkPeerEvent(const HexEvent& event) const = 0;
    // Takes a packet that is not an event of the link (a client's gate
    // ticket); false for an event to handle.
    virtual bool takeOutOfBand(const HexEvent&) { return false; }
    // A datagram that does not prove the link once it must: true when it is
    // a leftover of the handshake that the side passes over quietly (or
    // answers as the handshake does), false to refuse it with a line.
    virtual bool passesUnproven(std::span<const uint8_t> /*datagram*/) { return false; }
    // Whether an event of the kind is heard now (a server hears a client
    // only for its version until that is accepted).
    virtual bool hears(const HexEvent&) const { return true; }
    // Takes what the side handles itself (the handshake, the answers); false
    // hands the event to the remote action handler.
    virtual bool handleOwnEvent(HexEvent& event) = 0;
    // A gap in the peer's numbering was seen: the highest number received
    // before it, and the number that came. The base reports it at once.
    virtual void onSequenceGap(uint32_t last, uint32_t number) { reportGap(last, number); }
    // Whether a datagram that came behind newer ones is still acted on; the
    // base never takes one (the side knows what newer news would replace).
    virtual bool takesLate(const HexEvent& /*event*/, uint32_t /*number*/) { return false; }
    // The datagram numbered so passed the sequence check and is acted on.
    virtual void onTaken(const HexEvent& /*event*/, uint32_t /*number*/) {}
    // The datagram numbered so carries the event and is this many bytes long
    // (called as it is sent or queued).
    virtual void noteNumbered(uint32_t /*number*/, const HexEvent& /*event*/, std::size_t /*bytes*/) {}
    // Whether a silent peer that never completed the handshake is dropped
    // without the leave of a peer.
    virtual bool dropsUnacceptedPeer() const { return false; }

    // The kind of event a datagram carries; none when it is no well-formed
    // event (a key given twice, a record past its end, no TYPE).
    static std::optional<uint32_t> kindOf(std::span<const uint8_t> datagram);
    // transmitEvent, sent at once past the tick's share when now is set.
    void transmit(HexEvent* event, bool now);
    // transmitEvent as a bus callback: a mirrored event that cannot be sent
    // is reported and dropped, the bus goes on.
    void transmitFromBus(HexEvent* event);
    // From now on every datagram sent but the verdict carries the proof of
    // the key, and every datagram received must carry it.
    void beginProof(uint64_t key) { proofKey = key; }
    // The next packet sent is numbered 1 again.
    void restartNumbering() { lastSentNumber = 0; }
    void callGapHandler() const {
        if (gapHandler) gapHandler();
    }
    // The number of the last datagram sent.
    uint32_t getLastSentNumber() const { return lastSentNumber; }
    // Prints the gap's line when it opens a burst of gaps (see GAP_BURST_QUIET_STEADY_TICKS).
    void reportGap(uint32_t last, uint32_t number);

    HexWorld* world;                   // not owned
    uint64_t controlledCreatureId = 0; // the creature this connection's player controls (server side)
    bool versionAccepted = false;
    bool versionRejected = false; // the server refused this client (client side)
    std::string versionRejection; // the versions that did not match, once refused
    std::vector<std::unique_ptr<EventSubscription>> mainSubscriptions;

private:
    // Sends the datagram now when nothing waits and the tick's share allows,
    // else queues it (or drops it when the queue is full).
    void sendOrQueue(std::span<const uint8_t> datagram);
    // Takes one datagram of this steady tick's share; false when it is spent.
    bool takeSendShare();

    uint32_t lastSentNumber = 0;      // sequence number of the last packet sent
    std::optional<uint64_t> proofKey; // the link's key, once the verdict made it known
    ReceivedNumbers received;         // the numbers of the peer's datagrams received
    uint64_t connectionId;           // this process's id for the link
    std::chrono::steady_clock::time_point openedTime;
    NetworkEndpoint peer;
    std::shared_ptr<UdpSocket> socket; // shared with the network handler and every connection
    std::unique_ptr<EventSubscription> timeoutSubscription;
    uint32_t timeoutTick = 0;                            // game tick at which the time-out fires
    std::chrono::steady_clock::time_point lastHeardTime; // when the last packet was handled; none yet: the epoch
    std::chrono::steady_clock::duration timeoutKeepTime = TIMEOUT_KEEP_TIME;
    bool gapSeen = false;           // a gap was seen on this connection
    uint32_t lastGapSteadyTick = 0; // steady tick of the last gap
    uint32_t gapLineSteadyTick = 0; // steady tick of the last "lost packet" line
    uint64_t gapsPassedOver = 0;    // gaps seen since that line, not printed
    // Numbered datagrams waiting for a share of a tick, back to back in one
    // byte queue with their lengths beside: a datagram of a few bytes in a
    // buffer of its own would cost several times its size.
    std::deque<uint8_t> outgoing;
    std::deque<uint16_t> outgoingLengths;
    std::size_t outgoingCost = 0; // bytes and length records waiting
    uint64_t droppedPackets = 0;
    uint32_t shareTick = 0;  // steady tick of the share counted in sentInTick
    uint32_t sentInTick = 0; // datagrams sent in that steady tick
    std::function<void()> gapHandler;
    RemoteActionHandler* remoteActionHandler; // not owned
};
