// Which of a client's requests its server last took for each subject, so that
// one the link delivers late (behind newer datagrams of the same client) is
// still the player's word unless a newer request of its kind for the same
// subject was taken: a late step never walks the creature back, a late target
// never replaces the newer one, while a late chat line, craft or item move is
// taken as it comes (each is its own act, and the managers weigh it against
// the world as it stands). Each number is taken once before it gets here.
//
// The kinds that set a state of a subject: the creature's motion (a move, a
// turn and a stop set one state together), its target, its weapon, its looks,
// and the name of what a rename names. A pause request toggles, so each one
// counts, as a chat line does.
//
// Main thread only (the server's connection).
#pragma once

#include "events/HexEvent.h"

#include <cstdint>
#include <map>
#include <utility>

class RequestRecency {
public:
    // Whether the request numbered so, come behind newer ones, may still be
    // taken: no newer request of its kind for its subject was.
    bool admitsLate(const HexEvent& request, uint32_t number) const;
    // The request numbered so was taken.
    void note(const HexEvent& request, uint32_t number);

private:
    // The state a request sets and of what (kind, subject); none when it
    // sets no state that a newer request replaces.
    static bool stateOf(const HexEvent& request, std::pair<uint32_t, uint64_t>& state);

    std::map<std::pair<uint32_t, uint64_t>, uint32_t> lastTaken; // state to the number of the last request taken for it
};
