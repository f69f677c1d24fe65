// The packet form of an event, one event per datagram: a count byte, then the
// event's records byte for byte as the event stores them (key, 2-byte
// little-endian length, value). The network owns sockets, buffers and
// sequence numbers; this class only converts. Stateless and reentrant.
#pragma once

#include <cstdint>
#include <memory>

class HexEvent;

class HexEventSerializer {
public:
    // The network's fixed packet buffer; no record value can be longer.
    static constexpr uint64_t PACKET_SIZE = 1400;

    virtual ~HexEventSerializer() = default;

    // Writes the packet form of the event into [start, end) and returns the
    // position after the last byte written. Throws "Error: Packet does not
    // have enough bytes." when the event does not fit; nothing is written at
    // or past end.
    static uint8_t* serializeEvent(const HexEvent& event, uint8_t* start, uint8_t* end);

    // Builds a new event from the packet in [start, end), puts it into the
    // pointer (destroying what it held) and returns the position after the
    // last byte read. Reads nothing at or past end: a truncated or malformed
    // packet throws a runtime error, leaving the partly built event in the
    // pointer (the pointer is unchanged when the range is empty).
    static const uint8_t* unserializeEvent(std::unique_ptr<HexEvent>& event, const uint8_t* start,
                                           const uint8_t* end);
};
