// The question every peer-request check asks first: does a request that
// arrived over a connection speak for the one creature that connection
// controls? The server re-posts a peer's request only when it does; one it
// drops is raised as Refused, which the connection that received it turns
// into its refusal line naming the sender.
#pragma once

#include <cstdint>
#include <stdexcept>

class HexEvent;

class PeerRequestCheck {
public:
    PeerRequestCheck() = delete;

    // A request the server does not take from its peer; what() says why,
    // without a secret the request carried (a profile uid).
    class Refused : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // True when the request carries a CREATURE_ID equal to the connection's
    // creature; false for a connection without a creature (0) and for a
    // missing or too short id field. Reads only the event.
    static bool speaksForOwnCreature(const HexEvent& request, uint64_t controlledCreatureId);
};
