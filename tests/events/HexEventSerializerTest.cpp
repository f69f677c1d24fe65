#include "events/HexEvent.h"
#include "events/HexEventCatalogue.h"
#include "events/HexEventPrinter.h"
#include "events/HexEventSerializer.h"

#include "ErrorText.h"
#include "events/EventTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Catalogue = HexEventCatalogue;
using Packet = std::array<uint8_t, HexEventSerializer::PACKET_SIZE>;

// An event of the row's kind holding every field of the row with the largest
// value its key allows, so that the packet size limits are exercised too.
std::unique_ptr<HexEvent> fullEventOf(const Catalogue::EventKindRow& row) {
    auto event = std::make_unique<HexEvent>(row.type);
    for (int i = 0; i < row.numFields; ++i) {
        const HexEvent::DataType key = row.fields[i];
        const Catalogue::DataTypeRow& keyRow = Catalogue::dataType(key);
        std::vector<uint8_t> value;
        switch (keyRow.kind) {
        case Catalogue::ValueKind::FIXED:
            value.resize(keyRow.size);
            break;
        case Catalogue::ValueKind::STRING:
            value = HexEvent::convertFromString(std::string(300, 'a' + i), HexEvent::MAX_STRING_LENGTH);
            break;
        case Catalogue::ValueKind::TEXT:
            value = HexEvent::convertFromString(std::string(1000, 'a' + i), HexEvent::MAX_TEXT_LENGTH);
            break;
        case Catalogue::ValueKind::ID_LIST:
        case Catalogue::ValueKind::SLOT_TYPE_LIST:
        case Catalogue::ValueKind::COLOR_LIST:
            value.resize(8 + HexEvent::MAX_LIST_LENGTH * keyRow.size);
            value[0] = HexEvent::MAX_LIST_LENGTH;
            for (uint64_t b = 8; b < value.size(); ++b) value[b] = static_cast<uint8_t>(b * 7 + i);
            break;
        case Catalogue::ValueKind::NONE:
            ADD_FAILURE() << "a kind carries a key without value kind";
            break;
        }
        if (keyRow.kind == Catalogue::ValueKind::FIXED) {
            for (uint64_t b = 0; b < value.size(); ++b) value[b] = static_cast<uint8_t>(b * 13 + i + 1);
        }
        event->setField(key, value.data(), value.size());
    }
    // The network stamps its sequence number on every event it sends.
    event->addValue(HexEvent::COUNT, int32_t{123456});
    return event;
}

} // namespace

TEST(HexEventSerializerTest, TickEventBytes) {
    auto tick = HexEvent::makeTickEvent(5);
    Packet packet{};
    uint8_t* end = HexEventSerializer::serializeEvent(*tick, packet.data(), packet.data() + packet.size());
    ASSERT_EQ(end - packet.data(), 15);
    EXPECT_EQ(std::vector<uint8_t>(packet.data(), end),
              (std::vector<uint8_t>{0x02, 0x00, 0x04, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x04, 0x00, 0x05, 0x00, 0x00, 0x00}));

    std::unique_ptr<HexEvent> back;
    EXPECT_EQ(HexEventSerializer::unserializeEvent(back, packet.data(), end), end);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getType(), HexEvent::TICK_EVENT);
    EXPECT_EQ(back->getValue<uint32_t>(HexEvent::TICK), 5u);
}

// Every form of every kind, filled to its limits, fits one packet and comes
// back with the same records in the same order.
TEST(HexEventSerializerTest, EveryKindRoundTrips) {
    std::vector<Catalogue::EventKindRow> forms(Catalogue::EVENT_KINDS.begin(), Catalogue::EVENT_KINDS.end());
    forms.insert(forms.end(), Catalogue::SECOND_FORMS.begin(), Catalogue::SECOND_FORMS.end());
    uint64_t largest = 0;
    for (const Catalogue::EventKindRow& row : forms) {
        SCOPED_TRACE(std::string(row.name) + " " + std::string(row.factory));
        auto event = fullEventOf(row);
        Packet packet;
        packet.fill(0xEE);
        uint8_t* end = nullptr;
        ASSERT_NO_THROW(end = HexEventSerializer::serializeEvent(*event, packet.data(), packet.data() + packet.size()));
        largest = std::max<uint64_t>(largest, end - packet.data());

        std::unique_ptr<HexEvent> back;
        EXPECT_EQ(HexEventSerializer::unserializeEvent(back, packet.data(), end), end);
        EXPECT_EQ(recordBytes(*back), recordBytes(*event));
        EXPECT_EQ(back->getType(), row.type);
        // TYPE, the row's fields and COUNT (CITY_STOCK_UPDATE_EVENT carries COUNT itself).
        const bool hasCount = std::find(row.fields.begin(), row.fields.begin() + row.numFields, HexEvent::COUNT) !=
                              row.fields.begin() + row.numFields;
        EXPECT_EQ(back->getNumFields(), row.numFields + (hasCount ? 1 : 2));
        EXPECT_EQ(HexEventPrinter::printEventType(back->getType()), row.name);
    }
    // BEHAVIOR_INFO_EVENT with four full strings and the sequence number.
    EXPECT_EQ(largest, 1094u);
}

TEST(HexEventSerializerTest, WritingNeedsRoomForTheWholeEvent) {
    auto event = HexEvent::makeChatMessageEvent(7, "hello", "Ann");
    Packet packet{};
    const uint8_t* full = HexEventSerializer::serializeEvent(*event, packet.data(), packet.data() + packet.size());
    const std::ptrdiff_t size = full - packet.data();

    std::vector<uint8_t> exact(size + 4, 0xAB);
    EXPECT_EQ(HexEventSerializer::serializeEvent(*event, exact.data(), exact.data() + size), exact.data() + size);
    for (std::ptrdiff_t room : {std::ptrdiff_t{0}, std::ptrdiff_t{1}, std::ptrdiff_t{9}, size - 1}) {
        SCOPED_TRACE(room);
        std::vector<uint8_t> out(size + 4, 0xAB);
        EXPECT_EQ(errorOf([&] { HexEventSerializer::serializeEvent(*event, out.data(), out.data() + room); }),
                  "Error: Packet does not have enough bytes.");
        for (std::ptrdiff_t i = room; i < static_cast<std::ptrdiff_t>(out.size()); ++i) ASSERT_EQ(out[i], 0xAB) << i;
        for (std::ptrdiff_t i = 0; i < room; ++i) ASSERT_EQ(out[i], packet[i]) << i;
    }
}

TEST(HexEventSerializerTest, MalformedPacketsAreRefused) {
    std::unique_ptr<HexEvent> event = HexEvent::makeTickEvent(1);
    HexEvent* before = event.get();
    const uint8_t tick[] = {0x02, 0x00, 0x04, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x04, 0x00, 0x05, 0x00, 0x00, 0x00};

    // Empty range: the pointer is untouched.
    EXPECT_EQ(errorOf([&] { HexEventSerializer::unserializeEvent(event, tick, tick); }),
              "Error: Packet does not have enough bytes.");
    EXPECT_EQ(event.get(), before);

    // Cut anywhere inside a record: refused, the partly built event stays.
    for (std::size_t length = 2; length < sizeof(tick); ++length) {
        SCOPED_TRACE(length);
        EXPECT_EQ(errorOf([&] { HexEventSerializer::unserializeEvent(event, tick, tick + length); }),
                  "Error: Packet does not have enough bytes.");
        ASSERT_TRUE(event);
        EXPECT_EQ(event->getType(), length >= 8 ? HexEvent::TICK_EVENT : HexEvent::NO_EVENT);
        EXPECT_FALSE(event->hasField(HexEvent::TICK));
    }

    // A count that claims more records than arrived: the bytes after the
    // received ones (left over from an earlier datagram) are never read.
    Packet buffer;
    buffer.fill(0);
    std::copy(std::begin(tick), std::end(tick), buffer.begin());
    buffer[0] = 3;
    EXPECT_EQ(errorOf([&] { HexEventSerializer::unserializeEvent(event, buffer.data(), buffer.data() + sizeof(tick)); }),
              "Error: Packet does not have enough bytes.");
    EXPECT_EQ(event->getValue<uint32_t>(HexEvent::TICK), 5u);

    // A record longer than a packet is refused before its value is read.
    const uint8_t tooLong[] = {0x01, 0x4B, 0x79, 0x05};
    EXPECT_EQ(errorOf([&] { HexEventSerializer::unserializeEvent(event, tooLong, tooLong + sizeof(tooLong)); }),
              "Error: event field length is larger than a packet. Length: 1401");

    // No records at all: a NO_EVENT, one byte consumed.
    const uint8_t empty[] = {0x00, 0x55, 0x66};
    EXPECT_EQ(HexEventSerializer::unserializeEvent(event, empty, empty + sizeof(empty)), empty + 1);
    EXPECT_EQ(event->getNumFields(), 1);
    EXPECT_EQ(event->getType(), HexEvent::NO_EVENT);

    // No TYPE record: the event keeps the default kind.
    const uint8_t noType[] = {0x01, 0x01, 0x04, 0x00, 0x09, 0x00, 0x00, 0x00};
    HexEventSerializer::unserializeEvent(event, noType, noType + sizeof(noType));
    EXPECT_EQ(event->getType(), HexEvent::NO_EVENT);
    EXPECT_EQ(event->getValue<uint32_t>(HexEvent::TICK), 9u);

    // A key given twice ends with the later value.
    const uint8_t twice[] = {0x02, 0x01, 0x04, 0x00, 0x09, 0x00, 0x00, 0x00, 0x01, 0x04, 0x00, 0x0A, 0x00, 0x00, 0x00};
    HexEventSerializer::unserializeEvent(event, twice, twice + sizeof(twice));
    EXPECT_EQ(event->getValue<uint32_t>(HexEvent::TICK), 10u);
    EXPECT_EQ(event->getNumFields(), 2);
}

TEST(HexEventSerializerTest, PacketWithTooManyKeysIsRefused) {
    // 255 distinct keys besides TYPE, each with an empty value.
    std::vector<uint8_t> packet{255};
    for (int key = 1; key <= 255; ++key) packet.insert(packet.end(), {static_cast<uint8_t>(key), 0, 0});
    std::unique_ptr<HexEvent> event;
    EXPECT_EQ(errorOf([&] { HexEventSerializer::unserializeEvent(event, packet.data(), packet.data() + packet.size()); }),
              "Error: event has too many fields.");
    ASSERT_TRUE(event);
    EXPECT_EQ(event->getNumFields(), 255);
}
