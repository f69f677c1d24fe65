#include "events/HexEventSerializer.h"

#include "events/HexEvent.h"

#include <array>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

[[noreturn]] void throwPacketTooShort() {
    throw std::runtime_error("Error: Packet does not have enough bytes.");
}

} // namespace

uint8_t* HexEventSerializer::serializeEvent(const HexEvent& event, uint8_t* start, uint8_t* end) {
    if (start >= end) throwPacketTooShort();
    *start = static_cast<uint8_t>(event.getNumFields());
    // The event stores its records in their wire form already.
    const std::span<const uint8_t> records = event.getRecordBytes();
    const uint64_t room = static_cast<uint64_t>(end - start) - 1;
    if (records.size() > room) {
        // Leave the same prefix a byte-wise writer would have left, then refuse.
        std::memcpy(start + 1, records.data(), room);
        throwPacketTooShort();
    }
    std::memcpy(start + 1, records.data(), records.size());
    return start + 1 + records.size();
}

const uint8_t* HexEventSerializer::unserializeEvent(std::unique_ptr<HexEvent>& event, const uint8_t* start,
                                                    const uint8_t* end) {
    if (start >= end) throwPacketTooShort();
    const uint8_t* in = start;
    const uint8_t numFields = *in++;
    event = std::make_unique<HexEvent>();
    // Values are copied out of the packet before they are stored, so the event
    // never points into the caller's buffer.
    std::array<uint8_t, PACKET_SIZE> scratch;
    for (uint8_t i = 0; i < numFields; ++i) {
        if (end - in < 3) throwPacketTooShort();
        const auto key = static_cast<HexEvent::DataType>(in[0]);
        const uint64_t length = in[1] + 256u * in[2];
        in += 3;
        if (length > PACKET_SIZE) {
            throw std::runtime_error("Error: event field length is larger than a packet. Length: " +
                                     std::to_string(length));
        }
        if (static_cast<uint64_t>(end - in) < length) throwPacketTooShort();
        std::memcpy(scratch.data(), in, length);
        in += length;
        event->setField(key, scratch.data(), length);
    }
    return in;
}
