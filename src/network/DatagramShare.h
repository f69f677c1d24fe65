// The waiting room of a server's datagrams. A server handles a bounded number
// of datagrams a tick; were they taken in arrival order, one sender that
// floods would fill the tick and the system's buffer, and every other peer's
// datagrams would wait behind its or be dropped. So each tick the socket is
// drained into this room, each sender keeping its own queue, and the tick's
// budget is dealt out in rounds: one datagram of every connection, then one
// of every stranger (a sender without a connection), and again, until the
// budget is spent or nothing waits. A flood thus costs its sender its own
// datagrams only: the others are served as if it were quiet.
//
// A sender's queue holds at most MAX_WAITING_PER_SENDER datagrams and the room
// MAX_WAITING in all; what arrives beyond is dropped. Connections come first
// in each round, in the order of their endpoints; the strangers take turns
// from the one after the stranger served last, so that a crowd of forged
// senders cannot keep one real newcomer out.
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
    // Datagrams one sender may have waiting.
    static constexpr std::size_t MAX_WAITING_PER_SENDER = 512;
    static constexpr std::size_t DATAGRAM_SIZE = 1400;

    // Whose queue a datagram joins: connections sort before strangers.
    struct Sender {
        bool stranger = false; // no connection holds the endpoint
        NetworkEndpoint endpoint;
        auto operator<=>(const Sender&) const = default;
    };
    using Handler = std::function<void(const NetworkEndpoint& from, std::span<const uint8_t> datagram)>;

    // Puts the datagram (cut to DATAGRAM_SIZE bytes) in the sender's queue;
    // false when it is dropped because that queue or the room is full.
    bool add(const Sender& sender, std::span<const uint8_t> datagram);
    // Hands at most budget waiting datagrams to the handler, in rounds as
    // above, and returns how many it handed.
    std::size_t serve(std::size_t budget, const Handler& handle);
    std::size_t waiting() const { return slotsInUse; }

private:
    struct Slot {
        std::size_t length = 0;
        std::array<uint8_t, DATAGRAM_SIZE> bytes;
    };
    // Serves the front of one queue; true when it held one.
    bool serveOne(const Sender& sender, std::deque<uint32_t>& queue, const Handler& handle);

    std::vector<Slot> slots;              // grows up to MAX_WAITING, never shrinks
    std::vector<uint32_t> freeSlots;      // indices of slots not in any queue
    std::size_t slotsInUse = 0;
    std::map<Sender, std::deque<uint32_t>> queues; // slot indices per sender, oldest first
    NetworkEndpoint lastStranger;         // the stranger served last; its successor goes first
};
