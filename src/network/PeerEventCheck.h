// The check of every event that arrives from a peer, before anything reads
// it: a datagram comes from anyone, so its kind, its fields and their sizes are
// judged against the event catalogue here, and a malformed or hostile event is
// refused with a reason instead of reaching a handler that would trust it.
//
// A server takes the kinds that travel to a server only with exactly the
// fields of their kind (plus the sequence number), every value of its kind's
// size, texts well-formed UTF-8, directions, faces and positions in range;
// a version request may carry the ticket of a server's door (ConnectionGate);
// other kinds pass this check with sound records only, for the remote action
// handler to refuse by their type. A client takes from its server only the kinds a server sends, with
// known fields of valid sizes and, as a server does, positions inside its
// terrain: a cell far outside would reach the client's coordinate arithmetic
// and drawing. It does not question the other values.
//
// Pure functions of the event; any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>

class HexEvent;

class PeerEventCheck {
public:
    PeerEventCheck() = delete;

    // Empty when a server may take the event from a client; otherwise why not.
    // Positions must lie inside a terrain of terrainSize columns a side
    // (levels 0 to 63); a terrainSize of 0 checks levels only.
    static std::string checkFromClient(const HexEvent& event, int32_t terrainSize);
    // Empty when a client may take the event from its server; otherwise why
    // not. Positions must lie inside a terrain of terrainSize columns a side
    // (levels 0 to 63); a terrainSize of 0 (not yet told) holds them to the
    // largest terrain.
    static std::string checkFromServer(const HexEvent& event, int32_t terrainSize);
    // Empty when no key occurs twice among the records of the packet; otherwise
    // which one does. Parsing keeps only the last value of a repeated key, so
    // this is asked of the bytes before they are parsed. A packet that ends
    // inside a record passes here and fails its parse.
    static std::string checkPacketKeys(std::span<const uint8_t> packet);
};
