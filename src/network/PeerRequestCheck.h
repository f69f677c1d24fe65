// The question every peer-request check asks first: does a request that
// arrived over a connection speak for the one creature that connection
// controls? The server re-posts a peer's request only when it does.
#pragma once

#include <cstdint>

class HexEvent;

class PeerRequestCheck {
public:
    PeerRequestCheck() = delete;

    // True when the request carries a CREATURE_ID equal to the connection's
    // creature; false for a connection without a creature (0) and for a
    // missing or too short id field. Reads only the event.
    static bool speaksForOwnCreature(const HexEvent& request, uint64_t controlledCreatureId);
};
