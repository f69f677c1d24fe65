// The waiting room of a server's datagrams. A server handles a bounded number
// of datagrams a tick; were they taken in arrival order, one sender that
// floods would fill the tick and the system's buffer, and every other peer's
// datagrams would wait behind its or be dropped. So each tick the socket is
// drained into this room, each sender keeping its own queue, and the tick's
// budget is dealt out: first to the connections, in rounds of one datagram of
// every connection, then to the strangers (senders without a connection) in
// rounds of one datagram of every stranger, until the budget is spent or
// nothing waits. While strangers wait, STRANGERS_SHARE of the budget is kept
// for them. A flood thus costs its sender its own datagrams only: a crowd of
// strangers, however many, leaves the players served every tick, and
// flooding connections still leave a newcomer a way in.
//
// Who may wait, and who loses a place when the room is full:
// - A connection keeps one queue of at most MAX_WAITING_PER_SENDER datagrams.
// - Strangers are queued by address, not by address and port: one host with
//   many sockets is one stranger, of at most MAX_WAITING_PER_ADDRESS
//   datagrams; all strangers together hold at most MAX_WAITING_STRANGERS, so
//   that most of the room is always left to the connections. (The network
//   handler lets in only a stranger's well-formed version requests.)
// - When the room (MAX_WAITING in all) or the strangers' part of it is full,
//   a datagram takes the place of the newest datagram of the longest queue
//   it may displace, or is dropped: a connection displaces any stranger, or
//   else a connection with a longer queue than its own; a stranger displaces
//   only a stranger that would still have more waiting than it. A
//   connection's datagram is thus never dropped to make room for a
//   stranger's, a newcomer still gets in among a crowd of forged senders,
//   and strangers that each have as much waiting do not take each other's
//   places, so that a datagram that got in keeps its place until its turn.
// Connections are served in the order of their endpoints; the strangers take
// turns from the one after the stranger served last.
//
// Main thread of the network handler.
#pragma once

#include "network/NetworkEndpoint.h"

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <span>
#include <vector>

class DatagramShare {
public:
    // Datagrams waiting at most, all senders together (a few megabytes).
    static constexpr std::size_t MAX_WAITING = 2048;
    // Datagrams one connection may have waiting.
    static constexpr std::size_t MAX_WAITING_PER_SENDER = 512;
    // Datagrams all strangers together may have waiting.
    static constexpr std::size_t MAX_WAITING_STRANGERS = 512;
    // Datagrams the strangers of one address may have waiting, whatever their ports.
    static constexpr std::size_t MAX_WAITING_PER_ADDRESS = 64;
    // Datagrams of a tick's budget that stay the strangers' while any wait,
    // however many connections have waiting: two a newcomer, for eight
    // newcomers a tick.
    static constexpr std::size_t STRANGERS_SHARE = 16;
    static constexpr std::size_t DATAGRAM_SIZE = 1400;

    // Whose queue a datagram joins: connections sort before strangers.
    struct Sender {
        bool stranger = false; // no connection holds the endpoint
        NetworkEndpoint endpoint;
        auto operator<=>(const Sender&) const = default;
    };
    using Handler = std::function<void(const NetworkEndpoint& from, std::span<const uint8_t> datagram)>;

    // Puts the datagram (cut to DATAGRAM_SIZE bytes) in the sender's queue,
    // displacing another's as above when the room is full; false when it is
    // dropped.
    bool add(const Sender& sender, std::span<const uint8_t> datagram);
    // Hands at most budget waiting datagrams to the handler, the connections'
    // first as above, and returns how many it handed.
    std::size_t serve(std::size_t budget, const Handler& handle);
    std::size_t waiting() const { return slotsInUse; }
    std::size_t strangersWaiting() const { return strangerSlots; }
    // Datagrams that lost their place to another sender's.
    uint64_t displacedCount() const { return displaced; }

private:
    struct Slot {
        NetworkEndpoint from; // the sender, its port too for a stranger
        std::size_t length = 0;
        std::array<uint8_t, DATAGRAM_SIZE> bytes;
    };
    using Queues = std::map<Sender, std::deque<uint32_t>>;

    // The queue a sender's datagrams join: a stranger's address stands for all its ports.
    static Sender queueKey(const Sender& sender);
    // The queue whose newest datagram the sender's may displace; none: queues.end().
    Queues::iterator findDisplaced(const Sender& key, std::size_t ownLength);
    // Frees the newest datagram of the queue.
    void dropNewest(Queues::iterator queue);
    // Serves the front of one queue; true when it held one.
    bool serveOne(std::deque<uint32_t>& queue, bool stranger, const Handler& handle);
    // Serves the connections' queues in rounds until served reaches limit or none waits.
    void serveConnections(std::size_t limit, std::size_t& served, const Handler& handle);
    // Serves the strangers' queues in rounds, from the one after the last
    // served, until served reaches limit or none waits.
    void serveStrangers(std::size_t limit, std::size_t& served, const Handler& handle);

    std::vector<Slot> slots;         // grows up to MAX_WAITING, never shrinks
    std::vector<uint32_t> freeSlots; // indices of slots not in any queue
    std::size_t slotsInUse = 0;
    std::size_t strangerSlots = 0;   // of slotsInUse, those in strangers' queues
    uint64_t displaced = 0;
    Queues queues;                   // slot indices per sender, oldest first
    NetworkEndpoint lastStranger;    // the stranger's key served last; its successor goes first
};
