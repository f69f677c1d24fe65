// The chat manager: turns every chat request (CHAT_MESSAGE_REQUEST_EVENT,
// posted by the console window for the player's creature) into the chat
// announcement CHAT_MESSAGE_EVENT with the same speaker and text, and the
// speaker's name as the world knows it. It judges nothing: an unknown speaker
// (announced with an empty name) or an empty text is announced as it came. The
// server's connections mirror each announcement to the clients that follow
// the speaker; a client's own request reaches the server over the network,
// where the peer check lets a connection speak only for its own creature.
//
// The world builds one on a server and owns it. Main thread only, inside the
// bus's dispatch.
#pragma once

#include <memory>
#include <vector>

class EventSubscription;
class HexEvent;
class HexWorld;

class HexChatManager {
public:
    explicit HexChatManager(HexWorld* world);
    virtual ~HexChatManager();
    HexChatManager(const HexChatManager&) = delete;
    HexChatManager& operator=(const HexChatManager&) = delete;

    // Posts CHAT_MESSAGE_EVENT with the request's CREATURE_ID and TEXT and the
    // speaker's NAME; a request without them throws the event's missing-field
    // error first.
    void processChatRequestEvent(HexEvent* event);

private:
    HexWorld* world; // not owned
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
