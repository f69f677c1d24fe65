// Which sequence numbers of a peer's datagrams a connection has received.
// UDP delivers a datagram late (behind newer ones), twice (a radio's retry,
// a route that changes) or not at all; the numbers tell which. A datagram
// numbered past the highest one received is new, and the numbers it skipped
// are a gap; one at or behind the highest is either a second copy of one
// already received, or one that came late, which the side may still take or
// drop, but never moves the highest number back.
//
// The highest number starts at 0, so that the peer's first datagram, 1, is
// the next one. Numbers compare by their 32-bit difference, so the counter
// may wrap. Main thread only (the connection's).
#pragma once

#include <bitset>
#include <cstdint>

class ReceivedNumbers {
public:
    // Numbers behind the highest whose arrival is remembered; an older one
    // is taken for stale.
    static constexpr uint32_t WINDOW = 4096;
    // Numbers further ahead of the highest than this are no peer's: a link
    // drops its peer after seconds of silence, long before it could skip as
    // many. Such a datagram (forged, or garbled) must not move the count on.
    static constexpr uint32_t MAX_AHEAD = 65536;

    enum class Arrival {
        NEXT,      // the highest plus one
        AHEAD,     // past the next: the numbers between are a gap
        LATE,      // behind the highest, not received before
        DOUBLE,    // received before
        STALE,     // more than WINDOW behind the highest: unknown whether received
        FAR_AHEAD, // more than MAX_AHEAD past the highest
    };

    // How a datagram numbered so would arrive; changes nothing.
    Arrival classify(uint32_t number) const;
    // Takes the number as received: NEXT and AHEAD make it the highest, LATE
    // marks it; the others change nothing.
    void take(uint32_t number);

    uint32_t highest() const { return highestNumber; }

private:
    bool holds(uint32_t number) const { return received.test(number % WINDOW); }

    uint32_t highestNumber = 0;  // the highest number received; 0 before any
    std::bitset<WINDOW> received; // by number modulo WINDOW, for the WINDOW numbers up to the highest
};
