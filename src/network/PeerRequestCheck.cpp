/*
 * Compares the creature a request names with the one its connection controls; an id that cannot be
 * read counts as no match.
 */
#include "network/PeerRequestCheck.h"

#include "events/HexEvent.h"

#include <exception>

bool PeerRequestCheck::speaksForOwnCreature(const HexEvent& request, uint64_t controlledCreatureId) {
    // Without the zero test, a request naming creature 0 would match a connection that controls
    // none.
    if (controlledCreatureId == 0 || !request.hasField(HexEvent::CREATURE_ID)) {
        return false;
    }
    try {
        return request.getValue<uint64_t>(HexEvent::CREATURE_ID) == controlledCreatureId;
    } catch (const std::exception&) {
        return false; // a field too short for an id
    }
}
