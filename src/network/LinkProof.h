// The proof that a datagram comes from the peer of its link. A UDP source
// address can be forged, and one datagram numbered far ahead, a chat line or a
// leave in a player's name would otherwise be taken from anyone who knows the
// player's address and port. So after the version verdict every datagram of a
// link, both ways, ends with one more record: LINK_KEY (key byte 144, a 2-byte
// length of 8, then the key's 8 bytes, least significant first), counted in
// the datagram's first byte like any record. The server draws the key for each
// connection and tells it only in its accepting verdict, which goes to the
// client's address alone; the verdict itself carries the key as its own field
// and no proof. A receiver that expects the proof drops a datagram without it,
// or with another key, before its number is weighed.
//
// It guards against a forger who has not seen the link's traffic; one who
// reads it learns the key, which travels in the clear.
//
// Stateless; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

class LinkProof {
public:
    // What the proof adds to a datagram.
    static constexpr std::size_t BYTES = 11;

    // Appends the proof to the datagram of `length` bytes at the start of
    // `buffer`; returns the new length. Raises the serializer's error when the
    // buffer has no room for it.
    static std::size_t append(std::span<uint8_t> buffer, std::size_t length, uint64_t key);
    // The key that the datagram's last record proves; none when that record
    // is no LINK_KEY of 8 bytes, or the records do not fit the datagram.
    static std::optional<uint64_t> read(std::span<const uint8_t> datagram);
    // The datagram without its last record (read found a proof): written into
    // `out`, which must hold the datagram, and returned.
    static std::span<const uint8_t> strip(std::span<const uint8_t> datagram, std::span<uint8_t> out);

private:
    // Where the last record begins; none when the records do not fit.
    static std::optional<std::size_t> lastRecord(std::span<const uint8_t> datagram);
};
