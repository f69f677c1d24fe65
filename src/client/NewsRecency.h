// Which of the server's datagrams a client last applied for each thing of its
// copy of the world, so that one that comes late (behind newer ones) is
// applied only while nothing newer about the same things was: old news never
// overwrites newer state. A late datagram that would is dropped, and its
// number is named to the server as lost, which sends the present state.
//
// The things are the creatures, items, containers and abilities an event
// names, a tile's state and its items, the world's clock and the client's
// control; a column's answer replaces its tiles and clears what lies and
// stands on them, so it is weighed against every tile and creature news of
// its column, and they against it. News that leaves no state behind (a chat
// line, an effect, a message, a text or graphic answered once) names none:
// late, it is applied as it comes, and it never holds back anything else.
//
// Main thread only (the client's connection).
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

class HexEvent;

class NewsRecency {
public:
    // Whether the datagram numbered so, come behind newer ones, may still be
    // applied: no datagram numbered after it was applied for any thing it names.
    bool admitsLate(const HexEvent& event, uint32_t number) const;
    // The datagram numbered so was applied. Entries older than `oldest` (no
    // late datagram that old is weighed any more) are let go now and then.
    void note(const HexEvent& event, uint32_t number, uint32_t oldest);
    // Things with an entry (for tests).
    std::size_t size() const { return lastApplied.size(); }

    // The things an event is weighed against, and those whose news it is.
    struct Things {
        std::vector<uint64_t> weighed; // a newer entry for any of these holds a late event back
        std::vector<uint64_t> noted;   // entries the event, applied, brings up to its number
    };
    static Things thingsOf(const HexEvent& event);

private:
    std::unordered_map<uint64_t, uint32_t> lastApplied; // thing to the number of the last datagram applied for it
    uint32_t notesSinceSweep = 0;
};
