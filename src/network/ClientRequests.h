// The kinds a client may send to its server, and how the server takes each:
// one row a kind, kept here once. The event catalogue's TO_SERVER column names
// the same kinds (ClientRequests.cpp checks that when it compiles). A client's
// connection mirrors every row it posts on its bus to the server; the server's
// connection answers the information requests itself, and the server's remote
// action handler judges every other arriving request by its row. A kind
// without a row is refused from a client.
#pragma once

#include "events/HexEvent.h"

#include <cstdint>
#include <span>

class ClientRequests {
public:
    // How the server takes a request of the kind.
    enum class Check : uint8_t {
        HANDSHAKE,        // the version check: the connections send and answer it themselves
        ANSWERED,         // an information request, answered by the server's connection at once
        OWN_CREATURE,     // passed on when it speaks for the connection's own creature
        PEER_CHECKED,     // the same, and only when its manager would take it from a peer
        CHAT,             // own creature; the text loses its control characters
        RENAME,           // own creature; the name cleaned as a rename cleans it, dropped when none is left
        PROFILE_SETUP,    // a well-formed profile uid
        CREATURE_CONTROL, // a new creature of a player's kind, or control of the connection's own
        DISCONNECT,       // the connection leaves, logging out its creature
    };

    // Whether the manager that handles the request would take it from a peer
    // whose connection controls the creature.
    using PeerCheck = bool (*)(const HexEvent& request, uint64_t controlledCreatureId);

    struct Row {
        HexEvent::EventType type;
        Check check;
        PeerCheck mayPeerRequest; // PEER_CHECKED rows only
    };

    // Every kind a client may send, once each.
    static std::span<const Row> rows();
    // The row of the kind; nullptr when a client never sends it.
    static const Row* find(HexEvent::EventType type);
    // The rows a client's connection mirrors from its bus: all but the
    // handshake, which the connection sends by itself.
    static bool isMirroredByClient(const Row& row) { return row.check != Check::HANDSHAKE; }
    // The rows the server passes on only for the connection's own creature.
    // One of them for creature 0 speaks for no creature (a window that acts
    // before its player controls one): the server would refuse it, so a
    // client never sends it.
    static bool speaksForOwnCreature(const Row& row) {
        return row.check == Check::OWN_CREATURE || row.check == Check::PEER_CHECKED || row.check == Check::CHAT ||
               row.check == Check::RENAME;
    }
};
