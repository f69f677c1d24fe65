// The gate through which an event received from a peer enters the local event
// bus. A connection answers the version check and the information requests
// itself and hands every other received event here, with the id of the
// creature that connection controls.
//
// On a server this is the rule of trust for what clients send: a client may
// post only the request kinds listed in the server table, and only for the
// creature its own connection controls; a connection that controls none
// passes no such check. A request for another creature (or one its manager
// would not take from a peer) raises PeerRequestCheck::Refused, which the
// connection reports as its refusal line. Requests that only the server's
// own managers make (attacks, direct damage, self use, forced moves, item
// removal, brain start and stop, tasks) and every result event are refused
// with a line. A client may ask to control a new creature while it controls
// none, or the one it controls; it never takes over another creature, so one
// connection cannot spawn creatures without bound or steer a creature that is
// not its own. A log-in or a new creature needs a well-formed profile uid,
// and a new creature is of the kind the creation window offers, named as a
// rename would name it; chat loses its control characters.
//
// On a client the same object applies the server's events to the client's
// copy of the world; chat from the server loses its control characters too.
//
// Main thread only (the network is polled in a tick handler).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class HexEvent;
class HexWorld;

class RemoteActionHandler {
public:
    // The longest name a rename may give, in code points.
    static constexpr std::size_t MAX_NAME_CODE_POINTS = 24;

    explicit RemoteActionHandler(HexWorld* world);
    virtual ~RemoteActionHandler();
    RemoteActionHandler(const RemoteActionHandler&) = delete;
    RemoteActionHandler& operator=(const RemoteActionHandler&) = delete;

    // Judges one event from a peer (server or client side); what is not
    // passed on is destroyed. Errors reading required fields pass through,
    // and so does PeerRequestCheck::Refused for a request refused above.
    void processEvent(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId);
    void processServerEvents(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId);
    void processClientEvents(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId);

    // A player's name as a rename may set it: well-formed UTF-8 of shown
    // code points (HexUtf8::isShown) without '/' or '\\', leading blanks
    // dropped, at most 24 code points and 64 bytes, trailing blanks dropped;
    // empty when nothing acceptable is left (or the text is malformed).
    static std::string cleanName(const std::string& name);

    bool isServer() const { return server; }

private:
    HexWorld* world; // not owned
    bool server;     // taken from the world when built
};
