/*
 * Checks that a link key appended behind a serialized event can be read back, parsed as a field of
 * that event and removed again without changing the event's bytes. The first two tests take their
 * numbered datagrams from one helper, while the last works on a nearly empty buffer. A datagram
 * without a proof must yield no key, and a proof that does not fit must throw.
 */
#include "network/LinkProof.h"

#include "events/HexEvent.h"
#include "events/HexEventSerializer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace {

using E = HexEvent;

// Takes ownership of the event, numbers it 7 and returns only the bytes the serializer wrote, not
// the whole 1400-byte buffer.
std::vector<uint8_t> wire(std::unique_ptr<HexEvent> event) {
    const uint32_t number = 7;
    event->setField(E::COUNT, &number, sizeof(number));
    std::array<uint8_t, 1400> buffer;
    const uint8_t* start = buffer.data();
    const uint8_t* end = HexEventSerializer::serializeEvent(*event, buffer.data(), buffer.data() + buffer.size());
    return std::vector<uint8_t>(start, end);
}

TEST(LinkProofTest, AProvenDatagramReadsItsKeyAndStripsBackToTheEventSent) {
    const std::vector<uint8_t> bare = wire(E::makeChatMessageRequestEvent(42, "hello"));
    std::array<uint8_t, 1400> buffer{};
    std::copy(bare.begin(), bare.end(), buffer.begin());
    const uint64_t key = 0x0123456789ABCDEFULL;
    const std::size_t length = LinkProof::append(buffer, bare.size(), key);
    ASSERT_EQ(length, bare.size() + LinkProof::BYTES);
    const std::span<const uint8_t> proven(buffer.data(), length);

    EXPECT_EQ(LinkProof::read(proven), key);
    // The proof is a record like any: the event parses with it as LINK_KEY.
    std::unique_ptr<HexEvent> parsed;
    HexEventSerializer::unserializeEvent(parsed, proven.data(), proven.data() + proven.size());
    EXPECT_EQ(parsed->getValue<uint64_t>(E::LINK_KEY), key);

    std::array<uint8_t, 1400> out{};
    const std::span<const uint8_t> stripped = LinkProof::strip(proven, out);
    EXPECT_EQ(std::vector<uint8_t>(stripped.begin(), stripped.end()), bare);
}

TEST(LinkProofTest, DatagramsThatProveNothingReadNoKey) {
    const std::vector<uint8_t> bare = wire(E::makeTickRequestEvent());
    // A request with a LINK_KEY field of its own, and no proof after its records.
    const std::vector<uint8_t> lost = wire(E::makeLostPacketsRequestEvent(1, 2, 99));
    // One byte short, so the last record ends early.
    std::vector<uint8_t> cut = lost;
    cut.pop_back();
    std::vector<uint8_t> overlong = bare;
    overlong[0] = 9; // more records than it holds
    const std::vector<std::vector<uint8_t>> cases{{}, {0}, bare, lost, cut, overlong};
    for (const std::vector<uint8_t>& datagram : cases) {
        EXPECT_EQ(LinkProof::read(datagram), std::nullopt) << datagram.size() << " bytes";
    }
}

TEST(LinkProofTest, AppendingPastThePacketRaisesTheSerializersError) {
    std::array<uint8_t, 20> small{};
    small[0] = 1;
    // With 12 of 20 bytes used, 8 remain: enough for the bare 64-bit key, but not for the record
    // that carries it. With 9 used, 11 remain and the proof fits.
    EXPECT_THROW(LinkProof::append(small, 12, 1), std::runtime_error);
    EXPECT_NO_THROW(LinkProof::append(small, 9, 1));
}

} // namespace
