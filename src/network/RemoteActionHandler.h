// The gate through which an event received from a peer enters the local event
// bus. A connection answers the version check and the information requests
// itself and hands every other received event here, with the id of the
// creature that connection controls.
//
// Each side has its own gate: the server's judges what clients send
// (ServerRemoteActionHandler, by the rows of ClientRequests), the client's
// applies the server's events to its copy of the world
// (ClientRemoteActionHandler, one handler a kind). This base holds what both
// share: the world, the close of a connection and the cleaning of a name.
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

    // Judges one event from a peer; what is not passed on is destroyed.
    // Errors reading required fields pass through, and so does
    // PeerRequestCheck::Refused for a request the server refuses.
    virtual void processEvent(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId) = 0;

    // A player's name as a rename may set it: well-formed UTF-8 of shown
    // code points (HexUtf8::isShown) without '/' or '\\', leading blanks
    // dropped, at most 24 code points and 64 bytes, trailing blanks dropped;
    // empty when nothing acceptable is left (or the text is malformed).
    static std::string cleanName(const std::string& name);

    bool isServer() const { return server; }

protected:
    // The connection closes: on a server whatever became of the player's
    // creature is logged out first; DISCONNECT_EVENT is posted on both sides.
    void processDisconnectRequestEvent(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId);
    // Posts the event on the local bus.
    static void forwardEvent(std::unique_ptr<HexEvent> event);
    // The line of an event this side does not take ("... cannot handle event N").
    static void refuse(const char* function, int line, const HexEvent& event);

    HexWorld* getWorld() const { return world; }

private:
    HexWorld* world; // not owned
    bool server;     // taken from the world when built
};
