#include "events/HexEvent.h"
#include "combat/HexCombatHandler.h"
#include "creatures/HexCreature.h"
#include "events/HexEventPrinter.h"
#include "events/HexEventSerializer.h"
#include "graphics/Color.h"

#include "ErrorText.h"
#include "events/EventTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string notEnough(const char* code, uint64_t available) {
    return std::string("Error: available bytes not enough to create type. Type: ") + code +
           " available bytes: " + std::to_string(available);
}

// A value of n bytes, distinct per key so that misplaced bytes show.
std::vector<uint8_t> filler(uint64_t n, uint8_t seed) {
    std::vector<uint8_t> bytes(n);
    for (uint64_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(seed + i);
    return bytes;
}

// Every key's first record is found where the walk by index finds it, and no
// key the event does not hold is found.
void expectLookUpsMatchRecords(const HexEvent& event) {
    std::vector<bool> held(256, false);
    for (int i = 0; i < event.getNumFields(); ++i) {
        const HexEvent::FieldData field = event.getField(static_cast<uint64_t>(i));
        if (held[field.type]) continue;
        held[field.type] = true;
        const uint8_t* data = nullptr;
        uint16_t size = 0;
        ASSERT_TRUE(event.findField(field.type, data, size)) << "key " << field.type;
        EXPECT_EQ(data, field.data) << "key " << field.type;
        EXPECT_EQ(size, field.size) << "key " << field.type;
    }
    for (uint32_t key = 0; key < held.size(); ++key) {
        if (held[key]) continue;
        const uint8_t* data = nullptr;
        uint16_t size = 0;
        EXPECT_FALSE(event.findField(static_cast<HexEvent::DataType>(key), data, size)) << "key " << key;
    }
}

} // namespace

TEST(HexEventTest, NewEventHoldsOnlyType) {
    HexEvent plain;
    EXPECT_EQ(plain.getNumFields(), 1);
    EXPECT_EQ(plain.getUsedBytes(), 7);
    EXPECT_EQ(plain.getType(), HexEvent::NO_EVENT);
    EXPECT_EQ(recordBytes(plain), (std::vector<uint8_t>{0, 4, 0, 0, 0, 0, 0}));
    HexEvent tick(HexEvent::TICK_EVENT);
    EXPECT_EQ(tick.getType(), HexEvent::TICK_EVENT);
    EXPECT_FALSE(tick.isOnHeap());
}

TEST(HexEventTest, RecordBytesOfTickAndString) {
    HexEvent tick(HexEvent::TICK_EVENT);
    tick.addValue(HexEvent::TICK, uint32_t{5});
    EXPECT_EQ(tick.getUsedBytes(), 14);
    EXPECT_EQ(recordBytes(tick), (std::vector<uint8_t>{0x00, 0x04, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x04, 0x00, 0x05,
                                                       0x00, 0x00, 0x00}));

    HexEvent named;
    named.addValue(HexEvent::NAME, std::string("abc"));
    std::vector<uint8_t> bytes = recordBytes(named);
    std::vector<uint8_t> nameRecord(bytes.begin() + 7, bytes.end());
    EXPECT_EQ(nameRecord, (std::vector<uint8_t>{0x4B, 0x0B, 0x00, 0x03, 0, 0, 0, 0, 0, 0, 0, 0x61, 0x62, 0x63}));
    EXPECT_EQ(named.getValue<std::string>(HexEvent::NAME), "abc");
}

TEST(HexEventTest, TypedValuesRoundTrip) {
    HexEvent event(HexEvent::CREATURE_INFO_EVENT);
    std::array<int32_t, 88> properties{};
    for (int i = 0; i < 88; ++i) properties[i] = i * 3 - 50;
    std::array<float, 3> xyz{1.5f, -2.25f, 8.0f};
    std::vector<Color> colors{{1, 2, 3, 4}, {250, 251, 252, 253}};
    event.addValue(HexEvent::CREATURE_ID, uint64_t{0x1122334455667788});
    event.addValue(HexEvent::VALID, true);
    event.addValue(HexEvent::COLOR_R, uint8_t{200});
    event.addValue(HexEvent::AMOUNT, int32_t{-7});
    event.addValue(HexEvent::CREATURE_PROPERTIES, properties);
    event.addValue(HexEvent::POS_XYZ, xyz);
    event.addValue(HexEvent::CREATURE_LIST, std::vector<uint64_t>{5, 6, 7});
    event.addValue(HexEvent::COLOR_LIST, colors);
    event.addValue(HexEvent::DESCRIPTION, "");

    EXPECT_EQ(event.getValue<uint64_t>(HexEvent::CREATURE_ID), 0x1122334455667788u);
    EXPECT_TRUE(event.getValue<bool>(HexEvent::VALID));
    EXPECT_EQ(event.getValue<uint8_t>(HexEvent::COLOR_R), 200);
    EXPECT_EQ(event.getValue<int32_t>(HexEvent::AMOUNT), -7);
    EXPECT_EQ((event.getValue<std::array<int32_t, 88>>(HexEvent::CREATURE_PROPERTIES)), properties);
    EXPECT_EQ((event.getValue<std::array<float, 3>>(HexEvent::POS_XYZ)), xyz);
    EXPECT_EQ(event.getValue<std::vector<uint64_t>>(HexEvent::CREATURE_LIST), (std::vector<uint64_t>{5, 6, 7}));
    EXPECT_EQ(event.getValue<std::vector<Color>>(HexEvent::COLOR_LIST), colors);
    EXPECT_EQ(event.getValue<std::string>(HexEvent::DESCRIPTION), "");
    EXPECT_EQ(event.getNumFields(), 10);
    // A narrower read takes the first bytes.
    EXPECT_EQ(event.getValue<int32_t>(HexEvent::CREATURE_ID), 0x55667788);
    EXPECT_TRUE(event.isOnHeap());
}

TEST(HexEventTest, RewriteKeepsPlaceOnlyWithSameLength) {
    HexEvent event(HexEvent::TICK_EVENT);
    event.addValue(HexEvent::TICK, uint32_t{1});
    event.addValue(HexEvent::NAME, std::string("ab"));
    event.addValue(HexEvent::AMOUNT, int32_t{3});

    event.addValue(HexEvent::NAME, std::string("xy"));
    EXPECT_EQ(event.getField(2).type, HexEvent::NAME);
    event.addValue(HexEvent::NAME, std::string("longer"));
    EXPECT_EQ(event.getNumFields(), 4);
    EXPECT_EQ(event.getField(2).type, HexEvent::AMOUNT);
    EXPECT_EQ(event.getField(3).type, HexEvent::NAME);
    EXPECT_EQ(event.getValue<std::string>(HexEvent::NAME), "longer");
    EXPECT_EQ(event.getValue<int32_t>(HexEvent::AMOUNT), 3);
    EXPECT_EQ(event.getUsedBytes(), 7 + 7 + 7 + 3 + 8 + 6);
    // TYPE keeps the first place while rewritten with 4 bytes.
    event.addValue(HexEvent::TYPE, HexEvent::TICK_REQUEST_EVENT);
    EXPECT_EQ(event.getField(0).type, HexEvent::TYPE);
    EXPECT_EQ(event.getType(), HexEvent::TICK_REQUEST_EVENT);
}

TEST(HexEventTest, ValueTakenFromTheSameEvent) {
    // The old record of the key lies before the source: removing it shifts the source.
    HexEvent event;
    event.addValue(HexEvent::AMOUNT, uint8_t{1});
    event.addValue(HexEvent::TICK, uint32_t{0x04030201});
    const uint8_t* tick;
    uint16_t size;
    ASSERT_TRUE(event.findField(HexEvent::TICK, tick, size));
    event.setField(HexEvent::AMOUNT, tick, size);
    EXPECT_EQ(event.getValue<uint32_t>(HexEvent::AMOUNT), 0x04030201u);

    // The append moves the records to the heap and frees the source.
    HexEvent grown;
    std::vector<uint8_t> value = filler(160, 3);
    grown.setField(HexEvent::DESCRIPTION, value.data(), value.size());
    const uint8_t* description;
    ASSERT_TRUE(grown.findField(HexEvent::DESCRIPTION, description, size));
    grown.setField(HexEvent::TASK_STR, description, size);
    ASSERT_TRUE(grown.isOnHeap());
    ASSERT_TRUE(grown.findField(HexEvent::TASK_STR, description, size));
    EXPECT_EQ(std::vector<uint8_t>(description, description + size), value);
}

TEST(HexEventTest, FieldCountAndSizeLimits) {
    HexEvent event;
    for (uint32_t key = 1; key < 255; ++key) event.setField(static_cast<HexEvent::DataType>(key), "x", 1);
    EXPECT_EQ(event.getNumFields(), 255);
    std::vector<uint8_t> before = recordBytes(event);
    EXPECT_EQ(errorOf([&] { event.setField(static_cast<HexEvent::DataType>(255), "x", 1); }),
              "Error: event has too many fields.");
    EXPECT_EQ(recordBytes(event), before);
    // Rewriting an existing key with another length is still allowed.
    event.setField(static_cast<HexEvent::DataType>(7), "xyz", 3);
    EXPECT_EQ(event.getNumFields(), 255);

    HexEvent fresh;
    std::vector<uint8_t> big(65536);
    EXPECT_EQ(errorOf([&] { fresh.setField(HexEvent::TEXT, big.data(), 65536); }),
              "Error: event field is too large to store. Size: 65536");
    EXPECT_EQ(errorOf([&] { fresh.setField(HexEvent::TEXT, big.data(), 65535); }),
              "Error: event is too large to store. Size: 65545");
    EXPECT_EQ(fresh.getNumFields(), 1);
    EXPECT_EQ(fresh.getUsedBytes(), 7);

    // The total check comes after the removal of the old record of the key.
    HexEvent full;
    full.setField(HexEvent::NAME, big.data(), 1000);
    full.setField(HexEvent::TEXT, big.data(), 65535 - 7 - 1003 - 3);
    EXPECT_EQ(full.getUsedBytes(), 65535);
    EXPECT_EQ(errorOf([&] { full.setField(HexEvent::NAME, big.data(), 1001); }),
              "Error: event is too large to store. Size: 65536");
    EXPECT_FALSE(full.hasField(HexEvent::NAME));
}

// Small values are written by addValue in place or appended without the
// general path; every outcome must be the general path's.
TEST(HexEventTest, SmallValuesFollowTheGeneralRules) {
    HexEvent event(HexEvent::TICK_EVENT);
    event.addValue(HexEvent::AMOUNT, uint8_t{1});
    event.addValue(HexEvent::TICK, uint32_t{7});
    // Same length: overwritten in place.
    event.addValue(HexEvent::AMOUNT, uint8_t{2});
    EXPECT_EQ(event.getField(1).type, HexEvent::AMOUNT);
    EXPECT_EQ(event.getValue<uint8_t>(HexEvent::AMOUNT), 2);
    // Another length: removed and appended at the end.
    event.addValue(HexEvent::AMOUNT, int32_t{-5});
    EXPECT_EQ(event.getNumFields(), 3);
    EXPECT_EQ(event.getField(2).type, HexEvent::AMOUNT);
    EXPECT_EQ(event.getValue<int32_t>(HexEvent::AMOUNT), -5);
    EXPECT_EQ(event.getValue<uint32_t>(HexEvent::TICK), 7u);
    EXPECT_EQ(event.getUsedBytes(), 7 + 7 + 7);

    // Appends past the bytes inside the object move the records out, whole.
    HexEvent grown(HexEvent::CREATURE_UPDATE_POS_EVENT);
    for (uint32_t i = 0; i < 10; ++i) {
        grown.addValue(static_cast<HexEvent::DataType>(HexEvent::CREATURE_ID + i), uint64_t{1000 + i});
    }
    for (uint32_t i = 0; i < 10; ++i) {
        EXPECT_EQ(grown.getValue<uint64_t>(static_cast<HexEvent::DataType>(HexEvent::CREATURE_ID + i)), 1000 + i);
    }
    EXPECT_EQ(grown.getUsedBytes(), 7 + 10 * 11);
    grown.addValue(HexEvent::POS, HexCoord(4, -2, 9));
    EXPECT_EQ(grown.getValue<HexCoord>(HexEvent::POS), HexCoord(4, -2, 9));

    // At the field limit a new key is refused with the general error and
    // nothing changes; an existing key of the same length is still rewritten.
    HexEvent full;
    for (uint32_t key = 1; key < 255; ++key) full.addValue(static_cast<HexEvent::DataType>(key), uint8_t{1});
    EXPECT_EQ(full.getNumFields(), 255);
    std::vector<uint8_t> before = recordBytes(full);
    EXPECT_EQ(errorOf([&] { full.addValue(static_cast<HexEvent::DataType>(255), uint8_t{1}); }),
              "Error: event has too many fields.");
    EXPECT_EQ(recordBytes(full), before);
    full.addValue(HexEvent::AMOUNT, uint8_t{9});
    EXPECT_EQ(full.getValue<uint8_t>(HexEvent::AMOUNT), 9);
}

TEST(HexEventTest, MovesToHeapPastLocalBytes) {
    HexEvent event;
    // 7 used; one record of 166 value bytes brings it to exactly 176.
    std::vector<uint8_t> value = filler(166, 1);
    event.setField(HexEvent::DESCRIPTION, value.data(), value.size());
    EXPECT_EQ(event.getUsedBytes(), 176);
    EXPECT_FALSE(event.isOnHeap());
    event.setField(HexEvent::VALID, "\x01", 1);
    EXPECT_TRUE(event.isOnHeap());
    EXPECT_EQ(event.getUsedBytes(), 180);
    const uint8_t* data;
    uint16_t size;
    ASSERT_TRUE(event.findField(HexEvent::DESCRIPTION, data, size));
    EXPECT_EQ(std::vector<uint8_t>(data, data + size), value);
    // Removing fields never brings the event back inside the object.
    event.eraseField(7, 169);
    EXPECT_TRUE(event.isOnHeap());
    EXPECT_EQ(event.getNumFields(), 2);
    EXPECT_TRUE(event.getValue<bool>(HexEvent::VALID));

    HexEvent copy = event;
    EXPECT_EQ(recordBytes(copy), recordBytes(event));
}

TEST(HexEventTest, StringsAreCutAtTheirLimitOnACharacterBoundary) {
    HexEvent event;
    event.addValue(HexEvent::NAME, std::string(300, 'a'));
    EXPECT_EQ(event.getValue<std::string>(HexEvent::NAME).size(), 256u);
    event.addValue(HexEvent::TEXT, std::string(800, 'a'));
    EXPECT_EQ(event.getValue<std::string>(HexEvent::TEXT).size(), 768u);
    event.addValue(HexEvent::TEXT, std::string(700, 'a'));
    EXPECT_EQ(event.getValue<std::string>(HexEvent::TEXT).size(), 700u);

    // 255 ASCII bytes then a two-byte character: byte 256 is its continuation byte.
    std::string split = std::string(255, 'a') + "\xC3\xA9" + "z";
    event.addValue(HexEvent::NAME, split);
    EXPECT_EQ(event.getValue<std::string>(HexEvent::NAME), std::string(255, 'a'));
    // A four-byte character starting at 254 is dropped whole.
    std::string four = std::string(254, 'a') + "\xF0\x9F\x98\x80";
    event.addValue(HexEvent::NAME, four);
    EXPECT_EQ(event.getValue<std::string>(HexEvent::NAME), std::string(254, 'a'));
    // Only continuation bytes after the first: nothing is left.
    std::string junk = "\xE2" + std::string(299, '\x80');
    event.addValue(HexEvent::NAME, junk);
    EXPECT_EQ(event.getValue<std::string>(HexEvent::NAME), "");
    // A text that fits is never cut, whatever its last byte.
    EXPECT_EQ(HexEvent::convertFromString("ab\xC3\xA9", 256).size(), 8u + 4u);
    EXPECT_EQ(HexEvent::convertFromString("ab\xC3\xA9", 3).size(), 8u + 2u);
}

TEST(HexEventTest, ListsKeepTheirLast64Items) {
    std::vector<uint64_t> ids;
    for (uint64_t i = 1; i <= 70; ++i) ids.push_back(i);
    HexEvent event;
    testing::internal::CaptureStdout();
    event.addValue(HexEvent::ITEM_LIST, ids);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Warning. HexEvent:111 Truncating list length: 70 MAX_LIST_LENGTH: 64 \n");
    std::vector<uint64_t> kept = event.getValue<std::vector<uint64_t>>(HexEvent::ITEM_LIST);
    EXPECT_EQ(kept, std::vector<uint64_t>(ids.begin() + 6, ids.end()));

    std::vector<Color> colors;
    for (int i = 0; i < 70; ++i) colors.push_back(Color{static_cast<uint8_t>(i), 0, 0, 255});
    testing::internal::CaptureStdout();
    event.addValue(HexEvent::COLOR_LIST, colors);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(event.getValue<std::vector<Color>>(HexEvent::COLOR_LIST),
              std::vector<Color>(colors.begin() + 6, colors.end()));
    EXPECT_EQ(HexEvent::convertFromValue(colors).size(), 8u + 64u * 4u);
}

TEST(HexEventTest, DecodingErrors) {
    HexEvent event(HexEvent::TICK_EVENT);
    event.addValue(HexEvent::TICK, uint32_t{9});
    EXPECT_EQ(errorOf([&] { event.getValue<uint64_t>(HexEvent::CREATURE_ID); }), notEnough(typeid(uint64_t).name(), 0));
    EXPECT_EQ(errorOf([&] { event.getValue<uint64_t>(HexEvent::TICK); }), notEnough(typeid(uint64_t).name(), 4));
    EXPECT_EQ(errorOf([&] { event.getValue<bool>(HexEvent::VALID); }), notEnough(typeid(bool).name(), 0));
    event.setField(HexEvent::VALID, nullptr, 0);
    EXPECT_EQ(errorOf([&] { event.getValue<bool>(HexEvent::VALID); }), notEnough(typeid(bool).name(), 0));

    // A string whose count claims more bytes than the field holds.
    std::vector<uint8_t> lying = HexEvent::convertFromString("hello", 256);
    lying[0] = 6;
    event.setField(HexEvent::NAME, lying.data(), lying.size());
    EXPECT_EQ(errorOf([&] { event.getValue<std::string>(HexEvent::NAME); }), notEnough(typeid(std::string).name(), 13));
    // A huge count must not wrap around the size check.
    lying.assign(8, 0xFF);
    event.setField(HexEvent::NAME, lying.data(), lying.size());
    EXPECT_EQ(errorOf([&] { event.getValue<std::string>(HexEvent::NAME); }), notEnough(typeid(std::string).name(), 8));
    event.setField(HexEvent::ITEM_LIST, lying.data(), lying.size());
    EXPECT_EQ(errorOf([&] { event.getValue<std::vector<uint64_t>>(HexEvent::ITEM_LIST); }),
              notEnough(typeid(std::vector<uint64_t>).name(), 8));
    event.setField(HexEvent::ITEM_LIST, lying.data(), 7);
    EXPECT_EQ(errorOf([&] { event.getValue<std::vector<uint64_t>>(HexEvent::ITEM_LIST); }),
              notEnough(typeid(uint64_t).name(), 7));
    // Short coordinates report the array of their components.
    event.setField(HexEvent::POS, "12345678", 8);
    EXPECT_EQ(errorOf([&] { event.getValue<HexCoord>(HexEvent::POS); }),
              notEnough(typeid(std::array<int32_t, 3>).name(), 8));
    EXPECT_EQ(event.getValue<HexCoord2d>(HexEvent::POS).toArray(), (std::array<int32_t, 2>{0x34333231, 0x38373635}));
    // A bool byte other than 0 and 1 still reads as a bool.
    event.setField(HexEvent::VALID, "\x07", 1);
    EXPECT_TRUE(event.getValue<bool>(HexEvent::VALID));

    EXPECT_EQ(errorOf([&] { event.getField(event.getNumFields()); }),
              "Error: event field index out of range. Index: " + std::to_string(event.getNumFields()));
}

TEST(HexEventPrinterTest, NamesOfKindsAndKeys) {
    struct Case {
        uint32_t value;
        const char* kind;
        const char* key;
    };
    for (const Case& c :
         {Case{0, "NO_EVENT", "TYPE"}, Case{3, "TICK_EVENT", "END_TICK"}, Case{39, "CREATURE_PATH_MOVE_REQUEST", "POS"},
          Case{47, "TILE_LEFT_PROXIMITY_EVENT", "OLD_DIRECTION"}, Case{142, "CITY_ASSIGNED_EVENT", "HIT_DELAY"},
          Case{143, "ROOM_ASSIGNED_EVENT", "PACKET_NUMBER"}, Case{144, "CITY_CREATED_EVENT", "LINK_KEY"}, Case{145, "ITEM_PLACED_ON_CITY_EVENT", "INVALID"},
          Case{198, "STEADY_TICK_EVENT", "INVALID"}, Case{199, "LOST_PACKETS_REQUEST_EVENT", "INVALID"},
          Case{200, "INVALID", "INVALID"}, Case{255, "INVALID", "INVALID"}, Case{100000, "INVALID", "INVALID"}}) {
        EXPECT_EQ(HexEventPrinter::printEventType(static_cast<HexEvent::EventType>(c.value)), c.kind) << c.value;
        EXPECT_EQ(HexEventPrinter::printEventDataType(static_cast<HexEvent::DataType>(c.value)), c.key) << c.value;
    }
}

// Records move from inside the object to a pooled block past 32 bytes and to
// the heap past 176; copies and assignments between events of every storage
// keep the records exactly, and only the last step counts as the heap.
TEST(HexEventTest, RecordsSurviveEveryStorageStep) {
    auto eventOf = [](uint64_t valueBytes) {
        HexEvent event(HexEvent::TICK_EVENT);
        std::vector<uint8_t> value = filler(valueBytes, static_cast<uint8_t>(valueBytes));
        if (valueBytes > 0) event.setField(HexEvent::DESCRIPTION, value.data(), value.size());
        return event;
    };
    // 7 bytes of TYPE, 3 of record head: used bytes 7, 32, 33, 176, 177, 1000.
    const std::vector<uint64_t> sizes = {0, 22, 23, 166, 167, 990};
    for (uint64_t from : sizes) {
        HexEvent source = eventOf(from);
        EXPECT_EQ(source.isOnHeap(), source.getUsedBytes() > 176) << from;
        HexEvent copy(source);
        EXPECT_EQ(recordBytes(copy), recordBytes(source)) << from;
        for (uint64_t to : sizes) {
            HexEvent target = eventOf(to);
            target = source;
            EXPECT_EQ(recordBytes(target), recordBytes(source)) << from << " over " << to;
            EXPECT_EQ(target.isOnHeap(), source.isOnHeap()) << from << " over " << to;
            // The assigned event goes on growing from where it stands.
            target.addValue(HexEvent::AMOUNT, int32_t{-5});
            EXPECT_EQ(target.getValue<int32_t>(HexEvent::AMOUNT), -5);
            EXPECT_EQ(target.getValue<HexEvent::EventType>(HexEvent::TYPE), HexEvent::TICK_EVENT);
        }
    }
    // Growing field by field across both steps keeps every earlier record.
    auto grown = std::make_unique<HexEvent>(HexEvent::TICK_EVENT);
    for (uint32_t key = 1; key <= 40; ++key) grown->addValue(static_cast<HexEvent::DataType>(key), key * 7u);
    EXPECT_TRUE(grown->isOnHeap());
    for (uint32_t key = 1; key <= 40; ++key)
        EXPECT_EQ(grown->getValue<uint32_t>(static_cast<HexEvent::DataType>(key)), key * 7u);
}

// Adding a key the event holds replaces its record, however the record came
// in (added, set raw, copied, assigned, read off the wire), for every key and
// beside neighbours that share its bit in the key summary or not: the summary
// that lets a new key skip the look for an older record never hides a held one.
TEST(HexEventTest, AddingAHeldKeyReplacesItHoweverItCameIn) {
    for (uint32_t k = 1; k < HexEvent::NUM_DATA_TYPES; ++k) {
        const auto key = static_cast<HexEvent::DataType>(k);
        const auto before = static_cast<HexEvent::DataType>(k == 1 ? HexEvent::NUM_DATA_TYPES - 1 : k - 1);
        const auto after = static_cast<HexEvent::DataType>(k % (HexEvent::NUM_DATA_TYPES - 1) + 1);
        const auto seven = static_cast<HexEvent::DataType>((k + 6) % (HexEvent::NUM_DATA_TYPES - 1) + 1);
        HexEvent added(HexEvent::TICK_EVENT);
        added.addValue(before, uint16_t{9});
        added.addValue(key, uint32_t{1});
        added.addValue(after, uint8_t{8});
        // Past the room inside the object: the key's record is appended on the way to a larger area.
        HexEvent raw(HexEvent::TICK_EVENT);
        const std::vector<uint8_t> wide = filler(30, 1);
        raw.setField(seven, wide.data(), wide.size());
        const uint32_t one = 1;
        raw.setField(key, &one, 4);
        HexEvent copied(added);
        HexEvent assigned(HexEvent::TICK_EVENT);
        assigned.addValue(before, uint64_t{5});
        assigned = raw;
        uint8_t packet[128];
        uint8_t* packetEnd = HexEventSerializer::serializeEvent(added, packet, packet + sizeof(packet));
        std::unique_ptr<HexEvent> wire;
        HexEventSerializer::unserializeEvent(wire, packet, packetEnd);
        const std::vector<std::pair<const char*, HexEvent*>> events = {
            {"added", &added}, {"raw", &raw}, {"copied", &copied}, {"assigned", &assigned}, {"wire", wire.get()}};
        for (const auto& [how, event] : events) {
            SCOPED_TRACE(std::string(how) + " key " + std::to_string(k));
            const int fields = event->getNumFields();
            event->addValue(key, uint32_t{2}); // the same length: in place
            EXPECT_EQ(event->getNumFields(), fields);
            EXPECT_EQ(event->getValue<uint32_t>(key), 2u);
            event->addValue(key, uint64_t{3}); // another length: moved to the end
            EXPECT_EQ(event->getNumFields(), fields);
            EXPECT_EQ(event->getValue<uint64_t>(key), 3u);
            EXPECT_EQ(event->getType(), HexEvent::TICK_EVENT);
        }
        // A removed record's key comes back as a new record, once.
        const HexEvent::FieldData last = added.getField(static_cast<uint64_t>(added.getNumFields() - 1));
        ASSERT_EQ(last.type, key);
        added.eraseField(added.getUsedBytes() - 11u, 11);
        EXPECT_FALSE(added.hasField(key));
        added.addValue(key, uint32_t{4});
        added.addValue(key, uint32_t{5});
        EXPECT_EQ(added.getNumFields(), 4);
        EXPECT_EQ(added.getValue<uint32_t>(key), 5u);
    }
}

// A look-up finds each record whatever the lengths of the records before it,
// in every storage, also where the TYPE record has another length than its
// usual 4 bytes and so stands behind the others, and finds nothing for a key
// the event does not hold: the guard of any shortcut a look-up takes over the
// commonest layouts.
TEST(HexEventTest, LookUpsFindEveryRecordWhateverTheLengthsBefore) {
    const std::vector<uint64_t> lengths = {4, 8, 0, 1, 4, 2, 8, 3, 12, 5, 16, 7, 9, 40, 255, 260};
    for (std::size_t count : {std::size_t{1}, std::size_t{3}, std::size_t{4}, lengths.size()}) {
        for (const uint64_t typeLength : {uint64_t{4}, uint64_t{2}, uint64_t{0}}) {
            for (std::size_t shift = 0; shift < lengths.size(); ++shift) {
                HexEvent event(HexEvent::TICK_EVENT);
                for (std::size_t i = 0; i < count; ++i) {
                    const std::vector<uint8_t> value =
                        filler(lengths[(i + shift) % lengths.size()], static_cast<uint8_t>(16 * i + 1));
                    event.setField(static_cast<HexEvent::DataType>(i + 1), value.data(), value.size());
                }
                // Another length moves the TYPE record behind the others.
                const std::vector<uint8_t> type = filler(typeLength, 3);
                if (typeLength != 4) event.setField(HexEvent::TYPE, type.data(), type.size());
                SCOPED_TRACE("fields " + std::to_string(count) + " from length " + std::to_string(lengths[shift]) +
                             ", TYPE of " + std::to_string(typeLength));
                ASSERT_EQ(event.getField(0).type == HexEvent::TYPE, typeLength == 4);
                ASSERT_EQ(event.getNumFields(), static_cast<int>(count + 1));
                for (std::size_t i = 0; i <= count; ++i) {
                    const HexEvent::FieldData expected = event.getField(i);
                    const uint8_t* data = nullptr;
                    uint16_t size = 0;
                    ASSERT_TRUE(event.findField(expected.type, data, size)) << i;
                    EXPECT_EQ(data, expected.data) << i;
                    EXPECT_EQ(size, expected.size) << i;
                }
                const uint8_t* untouched = nullptr;
                uint16_t size = 7;
                EXPECT_FALSE(event.findField(static_cast<HexEvent::DataType>(count + 1), untouched, size));
                EXPECT_FALSE(event.findField(static_cast<HexEvent::DataType>(0x109), untouched, size));
                EXPECT_EQ(untouched, nullptr);
                EXPECT_EQ(size, 7);
            }
        }
    }
    // The commonest event's last record stands behind a TYPE, an id and a property.
    const std::unique_ptr<HexEvent> update = HexEvent::makeCreatureUpdatePropertyEvent(
        0x0102030405060708, static_cast<HexCreature::Property>(15), HexCreature::EFFECTIVE_PROPERTIES);
    EXPECT_EQ(update->getValue<uint64_t>(HexEvent::CREATURE_ID), 0x0102030405060708u);
    EXPECT_EQ(update->getValue<int32_t>(HexEvent::CREATURE_PROPERTY_TYPE), 15);
    EXPECT_EQ(update->getValue<HexCreature::PropertyType>(HexEvent::CREATURE_PROPERTY_TYPE_TYPE),
              HexCreature::EFFECTIVE_PROPERTIES);
    EXPECT_FALSE(update->hasField(HexEvent::ITEM_ID));
}

// The factories that compose a whole event inside the object mark it, and
// look-ups then take each key's place from its kind; every change of a record
// must end that, wherever the change moves the records.
TEST(HexEventTest, FactoryEventsAreFoundWhereverTheirRecordsMove) {
    const auto made = [] {
        std::vector<std::unique_ptr<HexEvent>> events;
        events.push_back(HexEvent::makeCreatureUpdatePropertyEvent(
            0x0102030405060708, static_cast<HexCreature::Property>(15), HexCreature::EFFECTIVE_PROPERTIES));
        events.push_back(HexEvent::makeTickEvent(77));
        events.push_back(HexEvent::makeServerTickEvent(78, true)); // a kind's second form
        events.push_back(HexEvent::makeMouseMoveEvent(-3, 9));
        events.push_back(HexEvent::makeCreatureEndMoveEvent(5));
        events.push_back(HexEvent::makeItemStackUpdateOnTerrainEvent(6, HexCoord(1, -2, 3), 4, 5));
        // Too large to be composed inside the object.
        events.push_back(HexEvent::makeDamageEvent(1, 2, 3, 4, HexCombatHandler::RANGED_DICE,
                                                   HexCombatHandler::WEAPON_ATTACK_SOURCE, true));
        events.push_back(HexEvent::makeChatMessageEvent(7, "hello", "Ann"));
        return events;
    };
    const auto rewriteFirstField = [](HexEvent& event, uint64_t extraBytes) {
        const HexEvent::FieldData field = event.getField(1);
        const std::vector<uint8_t> value = filler(field.size + extraBytes, 0x50);
        event.setField(field.type, value.data(), value.size());
    };
    const std::vector<std::pair<std::string, std::function<void(HexEvent&)>>> changes = {
        {"none", [](HexEvent&) {}},
        {"first field rewritten in place", [&](HexEvent& event) { rewriteFirstField(event, 0); }},
        {"first field lengthened, so moved behind the others", [&](HexEvent& event) { rewriteFirstField(event, 1); }},
        {"a key of no kind added", [](HexEvent& event) { event.addValue<uint64_t>(HexEvent::SEED, 11); }},
        {"TYPE rewritten in place",
         [](HexEvent& event) { event.addValue<uint32_t>(HexEvent::TYPE, HexEvent::DAMAGE_EVENT); }},
        {"TYPE set in place",
         [](HexEvent& event) {
             const uint32_t kind = HexEvent::MOUSE_MOVE_EVENT;
             event.setField(HexEvent::TYPE, &kind, sizeof(kind));
         }},
        {"TYPE lengthened", [](HexEvent& event) { event.addValue<uint64_t>(HexEvent::TYPE, 3); }},
        {"TYPE record erased", [](HexEvent& event) { event.eraseField(0, 7); }},
        {"records moved out of the object",
         [](HexEvent& event) { event.addValue(HexEvent::TEXT, std::string(200, 'x')); }},
    };
    for (const auto& [name, change] : changes) {
        for (const std::unique_ptr<HexEvent>& event : made()) {
            SCOPED_TRACE(name + " on " + std::to_string(event->getValue<uint32_t>(HexEvent::TYPE)));
            change(*event);
            expectLookUpsMatchRecords(*event);
            // Copies, into an event inside its object and onto one whose records are outside.
            const HexEvent copy(*event);
            expectLookUpsMatchRecords(copy);
            HexEvent wide;
            wide.addValue(HexEvent::TEXT, std::string(200, 'y'));
            wide = *event;
            expectLookUpsMatchRecords(wide);
        }
    }
}
