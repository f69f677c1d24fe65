/*
 * Writes, finds and removes the key record at the end of a datagram. read and strip both locate it
 * through lastRecord, which must walk the records from the first, since a record's length stands
 * before its value and nothing marks the last one.
 */
#include "network/LinkProof.h"

#include "events/HexEvent.h"

#include <algorithm>
#include <stdexcept>

namespace {
constexpr std::size_t RECORD_HEAD = 3; // key byte and 2-byte length
constexpr uint8_t KEY_BYTE = static_cast<uint8_t>(HexEvent::LINK_KEY);
constexpr std::size_t KEY_SIZE = sizeof(uint64_t);
} // namespace

std::size_t LinkProof::append(std::span<uint8_t> buffer, std::size_t length, uint64_t key) {
    // A count byte of 0xFF would wrap to 0 when raised. It is read last, once the size test has
    // shown that the buffer is not empty.
    if (length == 0 || length + BYTES > buffer.size() || buffer[0] == 0xFF) {
        throw std::runtime_error("Error: Packet does not have enough bytes.");
    }
    uint8_t* record = buffer.data() + length;
    record[0] = KEY_BYTE;
    record[1] = static_cast<uint8_t>(KEY_SIZE);
    record[2] = 0;
    for (std::size_t i = 0; i < KEY_SIZE; ++i) {
        record[RECORD_HEAD + i] = static_cast<uint8_t>(key >> (8 * i));
    }
    ++buffer[0];
    return length + BYTES;
}

std::optional<std::size_t> LinkProof::lastRecord(std::span<const uint8_t> datagram) {
    if (datagram.empty() || datagram[0] == 0) {
        return std::nullopt;
    }
    std::size_t at = 1;
    std::size_t last = 0;
    for (std::size_t record = 0; record < datagram[0]; ++record) {
        // at never passes the size, so the subtraction cannot wrap. In a 12-byte datagram with one
        // proof, 11 bytes remain at 1, and the 8 after the head fit exactly.
        if (datagram.size() - at < RECORD_HEAD) {
            return std::nullopt;
        }
        const std::size_t length = datagram[at + 1] + 256u * datagram[at + 2];
        if (datagram.size() - at - RECORD_HEAD < length) {
            return std::nullopt;
        }
        last = at;
        at += RECORD_HEAD + length;
    }
    return last;
}

std::optional<uint64_t> LinkProof::read(std::span<const uint8_t> datagram) {
    const std::optional<std::size_t> last = lastRecord(datagram);
    if (!last || datagram[*last] != KEY_BYTE || datagram[*last + 1] != KEY_SIZE || datagram[*last + 2] != 0) {
        return std::nullopt;
    }
    uint64_t key = 0;
    for (std::size_t i = 0; i < KEY_SIZE; ++i) {
        key |= static_cast<uint64_t>(datagram[*last + RECORD_HEAD + i]) << (8 * i);
    }
    return key;
}

std::span<const uint8_t> LinkProof::strip(std::span<const uint8_t> datagram, std::span<uint8_t> out) {
    const std::optional<std::size_t> last = lastRecord(datagram);
    if (!last || out.size() < *last) {
        throw std::logic_error("LinkProof::strip: the datagram carries no proof");
    }
    std::copy_n(datagram.begin(), *last, out.begin());
    // lastRecord found at least one record, so the count is 1 or more and matches the remaining
    // records after this.
    --out[0];
    return out.first(*last);
}
