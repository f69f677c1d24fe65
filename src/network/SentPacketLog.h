// What a server's connection sent lately, by sequence number: for each of the
// last CAPACITY datagrams, the thing whose state it changed on the client (a
// creature, a column, a tile, an item, a container, the clock), or nothing
// (a chat line, an effect). A client that sees a gap names the numbers it lost
// (LOST_PACKETS_REQUEST_EVENT), and the connection sends the present state of
// each thing those datagrams carried news of: never the old datagrams, whose
// news may have been overtaken since. Each number is taken once, so a request
// the client repeats (it may be lost on the way too) costs nothing more; and a
// repair is noted as carrying nothing (noteRepair), so that no request can make
// a repair come again: what a peer can draw out of the log is bounded by what
// the connection sent it, however often it asks. A creature's first repair is
// the one exception: repaired once more when its loss is named (and never
// again), it at most doubles what a peer can draw out.
//
// Main thread only (the server's connection).
#pragma once

#include "geometry/HexCoord.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class HexEvent;

class SentPacketLog {
public:
    // Datagrams remembered: a minute and more of a busy client's traffic, and
    // a join's first burst.
    static constexpr uint32_t CAPACITY = 4096;

    // CLOCK: the server's tick and whether the world is paused; a client
    // that lost a pause would run its copy on while the server's stands.
    enum class Subject : uint8_t { NONE, CREATURE, COLUMN, TILE, ITEM, CONTAINER, CLOCK };
    struct Entry {
        uint32_t number = 0;
        Subject subject = Subject::NONE;
        uint64_t id = 0; // a creature, item or container
        HexCoord pos;    // a tile, or a column at level 0
        bool repair = false; // the datagram carried a repair (which may be repaired once more)
        bool operator<(const Entry& other) const;
    };

    // The thing whose state the event changes on a client; NONE for news that
    // leaves no state behind.
    static Entry subjectOf(const HexEvent& event);

    // The datagram numbered so carried the event.
    void note(uint32_t number, const HexEvent& event);
    // The datagram numbered so carried a repair: never to be repaired itself.
    void noteRepair(uint32_t number);
    // The datagram numbered so carried the first repair of a creature: its
    // loss, named, is repaired once more (a creature standing still may have
    // no news for minutes that would mend it), and that repair never.
    void noteFirstRepair(uint32_t number, const HexEvent& event);
    // Hands each thing the datagrams numbered first to first + amount - 1
    // carried news of to `repair`, once a call, of the numbers still held and
    // not taken before, and takes those numbers. When `repair` answers false
    // (the connection's budget is spent) it stops there, and the entry it was
    // given and those after it stay for a later call. True when it went
    // through every number.
    bool take(uint32_t first, uint32_t amount, const std::function<bool(const Entry&)>& repair);
    // As above, taking all: the things, each once, in subject order.
    std::vector<Entry> take(uint32_t first, uint32_t amount);

private:
    std::array<Entry, CAPACITY> entries{}; // by number modulo CAPACITY
};
