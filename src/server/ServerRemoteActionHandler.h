// The server's gate for what clients send: the rule of trust. A client may
// post only the kinds ClientRequests lists, each judged by its row, and only
// for the creature its own connection controls; a connection that controls
// none passes no such check. A request for another creature (or one its
// manager would not take from a peer) raises PeerRequestCheck::Refused, which
// the connection reports as its refusal line. Requests that only the server's
// own managers make (attacks, direct damage, self use, forced moves, item
// removal, brain start and stop, tasks), every result event and every kind
// the connection answers itself are refused with a line. A client may ask to
// control a new creature while it controls none, or the one it controls; it
// never takes over another creature, so one connection cannot spawn creatures
// without bound or steer a creature that is not its own. A log-in or a new
// creature needs a well-formed profile uid, and a new creature is of the kind
// the creation window offers, named as a rename would name it; chat loses its
// control characters.
//
// Main thread only.
#pragma once

#include "network/RemoteActionHandler.h"

class ServerRemoteActionHandler : public RemoteActionHandler {
public:
    explicit ServerRemoteActionHandler(HexWorld* world);

    void processEvent(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId) override;

private:
    // A new creature is one of the kind the creation window makes, under a
    // name cleaned as a rename cleans it; control of an existing one only of
    // the connection's own creature. A connection that controls a creature
    // asking for a new one asks again (its answer was lost): it is answered
    // with the creature it controls.
    void processCreatureControlRequest(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId);
};
