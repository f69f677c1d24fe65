/*
 * Judges an event from a peer in stages and returns the first problem found as text, an empty
 * string meaning that it passes. Both directions begin with checkRecords, which establishes known
 * keys, valid sizes and a known event type; the later stages look up the kind and read typed
 * values without testing these again, so it must come first. A client's event of a kind bound for
 * the server must then match the field set of that kind and pass the value ranges, while a
 * server's event is tested for its direction of travel and its cells. The check for repeated keys
 * works on the raw packet instead, before there is an event.
 */
#include "network/PeerEventCheck.h"

#include "HexUtf8.h"
#include "events/HexEvent.h"
#include "events/HexEventCatalogue.h"
#include "geometry/HexColumnHeight.h"
#include "terrain/HexTerrain.h"

#include <array>
#include <bitset>
#include <cstring>
#include <initializer_list>
#include <string_view>

namespace {
using Catalogue = HexEventCatalogue;
using Kind = Catalogue::ValueKind;

constexpr int32_t COLUMN_LEVELS = HEX_COLUMN_HEIGHT;

// The rows of a kind: its main form and, for the few kinds with two
// factories, the second one.
template <typename Visit>
void forEachForm(HexEvent::EventType type, Visit&& visit) {
    visit(Catalogue::kind(type));
    for (const Catalogue::EventKindRow& row : Catalogue::SECOND_FORMS) {
        if (row.type == type) {
            visit(row);
        }
    }
}

// The caller must have made sure that eight bytes are there. They are copied rather than read
// through a cast pointer, because a value inside a packet need not be aligned for a 64-bit read.
uint64_t readCount(const uint8_t* data) {
    uint64_t count;
    std::memcpy(&count, data, sizeof(count));
    return count;
}

// Why the value of a field cannot be of its key's kind; empty when it can.
std::string checkValueSize(const Catalogue::DataTypeRow& key, const uint8_t* data, uint16_t size) {
    const std::string name(key.name);
    switch (key.kind) {
    case Kind::NONE: return "field " + name + " is never sent";
    case Kind::FIXED:
        if (size != key.size) {
            return "field " + name + " has " + std::to_string(size) + " bytes, not " + std::to_string(key.size);
        }
        return {};
    case Kind::STRING:
    case Kind::TEXT: {
        const uint64_t limit = key.kind == Kind::TEXT ? HexEvent::MAX_TEXT_LENGTH : HexEvent::MAX_STRING_LENGTH;
        // The size test stands first: it keeps readCount inside the field and size - 8u from
        // wrapping. The count must match the bytes that follow exactly, so a field of 13 bytes
        // passes with a count of 5 and fails with 4 or 6. An empty text is 8 bytes with a count of
        // 0.
        if (size < 8 || readCount(data) != size - 8u || size - 8u > limit) {
            return "field " + name + " is not a text of at most " + std::to_string(limit) + " bytes";
        }
        return {};
    }
    case Kind::ID_LIST:
    case Kind::SLOT_TYPE_LIST:
    case Kind::COLOR_LIST: {
        // A field too short to hold its count gets 0 here and is refused by the size test on the
        // next line.
        const uint64_t count = size >= 8 ? readCount(data) : 0;
        // The count is held to its limit before it is multiplied, since a huge 64-bit count could
        // wrap the product round to a matching size. With items of 4 bytes, a list of 3 must have
        // 8 + 12 = 20 bytes.
        if (size < 8 || count > HexEvent::MAX_LIST_LENGTH || size != 8u + count * key.size) {
            return "field " + name + " is not a list of at most " + std::to_string(HexEvent::MAX_LIST_LENGTH) +
                   " items";
        }
        return {};
    }
    }
    return {};
}

// The fields every event must carry and their sizes, the same for both sides;
// fills the set of keys seen.
std::string checkRecords(const HexEvent& event, std::bitset<HexEvent::NUM_DATA_TYPES>& seen) {
    for (int index = 0; index < event.getNumFields(); ++index) {
        const HexEvent::FieldData field = event.getField(static_cast<uint64_t>(index));
        // This must precede the bitset and the catalogue row, which are both indexed by the key:
        // std::bitset::test throws on a position out of range, and the refusal would lose its
        // reason.
        if (field.type >= HexEvent::NUM_DATA_TYPES) {
            return "unknown field " + std::to_string(field.type);
        }
        const Catalogue::DataTypeRow& key = Catalogue::dataType(field.type);
        if (seen.test(field.type)) {
            return "field " + std::string(key.name) + " appears twice";
        }
        seen.set(field.type);
        if (std::string problem = checkValueSize(key, field.data, field.size); !problem.empty()) {
            return problem;
        }
    }
    if (!seen.test(HexEvent::TYPE)) {
        return "no TYPE field";
    }
    if (!seen.test(HexEvent::COUNT)) {
        return "no COUNT field";
    }
    // The loop has already held TYPE to its catalogue size, so the value can be read here. The
    // range test that follows lets callers use the type to look up its catalogue row.
    const auto type = event.getValue<uint32_t>(HexEvent::TYPE);
    if (type == HexEvent::NO_EVENT || type >= HexEvent::NUM_EVENT_TYPES) {
        return "unknown event type " + std::to_string(type);
    }
    return {};
}

std::string kindName(HexEvent::EventType type) { return std::string(Catalogue::kind(type).name); }

// The upper bounds are exclusive: on a terrain of 64 columns a side, q and r run from 0 to 63.
// Without a terrain size only the level is judged.
bool positionInRange(const HexCoord& pos, int32_t terrainSize) {
    if (pos.z < 0 || pos.z >= COLUMN_LEVELS) {
        return false;
    }
    return terrainSize <= 0 || (pos.q >= 0 && pos.q < terrainSize && pos.r >= 0 && pos.r < terrainSize);
}

// Why a position field of the event lies outside the world; empty when none does.
std::string checkPositions(const HexEvent& event, std::initializer_list<HexEvent::DataType> keys, int32_t terrainSize) {
    // A missing position is no problem here; whether a kind must carry it is decided by the field
    // set comparison in checkFromClient.
    for (HexEvent::DataType key : keys) {
        if (event.hasField(key) && !positionInRange(event.getValue<HexCoord>(key), terrainSize)) {
            return "field " + std::string(Catalogue::dataType(key).name) + " lies outside the world";
        }
    }
    // A column has no level, so it cannot go through positionInRange, and without a terrain size
    // it passes with any coordinates.
    if (event.hasField(HexEvent::POS2D)) {
        const auto column = event.getValue<HexCoord2d>(HexEvent::POS2D);
        if (terrainSize > 0 && (column.q < 0 || column.q >= terrainSize || column.r < 0 || column.r >= terrainSize)) {
            return "field POS2D lies outside the world";
        }
    }
    return {};
}

// Values whose range the receiving managers would otherwise have to trust.
std::string checkClientValues(const HexEvent& event, int32_t terrainSize) {
    if (std::string problem = checkPositions(event, {HexEvent::POS, HexEvent::TARGET_POS}, terrainSize);
        !problem.empty()) {
        return problem;
    }
    if (event.hasField(HexEvent::DIRECTION)) {
        const auto direction = event.getValue<int32_t>(HexEvent::DIRECTION);
        if (direction < 0 || direction >= static_cast<int32_t>(HexCoord2d::DIRECTIONS.size())) {
            return "field DIRECTION is " + std::to_string(direction) + ", not 0 to 5";
        }
    }
    if (event.hasField(HexEvent::TILE_FACE)) {
        const auto face = event.getValue<int32_t>(HexEvent::TILE_FACE);
        if (face < HexFace::FACE_0 || face > HexFace::FACE_BOTTOM) {
            return "field TILE_FACE is " + std::to_string(face) + ", not 0 to 7";
        }
    }
    for (int index = 0; index < event.getNumFields(); ++index) {
        const HexEvent::FieldData field = event.getField(static_cast<uint64_t>(index));
        const Kind kind = Catalogue::dataType(field.type).kind;
        if (kind == Kind::STRING || kind == Kind::TEXT) {
            // The text starts behind its 8-byte count. The subtraction cannot wrap, because
            // checkValueSize has refused texts shorter than 8 bytes. The view points into the
            // event's own data and copies nothing.
            const std::string_view text(reinterpret_cast<const char*>(field.data) + 8, field.size - 8u);
            if (!HexUtf8::isValid(text)) {
                return "field " + std::string(Catalogue::dataType(field.type).name) + " is not UTF-8";
            }
        }
    }
    return {};
}
} // namespace

std::string PeerEventCheck::checkFromClient(const HexEvent& event, int32_t terrainSize) {
    std::bitset<HexEvent::NUM_DATA_TYPES> seen;
    if (std::string problem = checkRecords(event, seen); !problem.empty()) {
        return problem;
    }
    const HexEvent::EventType type = event.getType();
    // Only the main form of the kind is consulted, unlike in checkFromServer, which looks at the
    // second forms too.
    const Catalogue::EventKindRow& row = Catalogue::kind(type);
    // Any other kind is refused, with its own line, by the remote action
    // handler, which reads nothing of it but its type.
    if (row.net != Catalogue::Net::TO_SERVER) {
        return {};
    }
    // TYPE and COUNT are added by hand because checkRecords demands them of every event, whatever
    // its kind; a row that did not list them would otherwise make them count as foreign fields
    // below.
    std::bitset<HexEvent::NUM_DATA_TYPES> expected;
    expected.set(HexEvent::TYPE);
    expected.set(HexEvent::COUNT);
    for (uint8_t i = 0; i < row.numFields; ++i) {
        expected.set(row.fields[i]);
    }
    std::bitset<HexEvent::NUM_DATA_TYPES> optional;
    if (type == HexEvent::VERSION_CHECK_REQUEST_EVENT) {
        optional.set(HexEvent::CONNECTION_ID); // the server's ticket, when it gave one
    }
    // Both sets are compared key by key, so a missing field and a surplus one are each named, the
    // lowest key first. An optional key skips both tests, but its size was already judged by
    // checkRecords.
    for (std::size_t key = 0; key < expected.size(); ++key) {
        if (optional.test(key)) {
            continue;
        }
        if (expected.test(key) && !seen.test(key)) {
            return kindName(type) + " lacks its field " +
                   std::string(Catalogue::dataType(static_cast<HexEvent::DataType>(key)).name);
        }
        if (seen.test(key) && !expected.test(key)) {
            return kindName(type) + " carries a field " +
                   std::string(Catalogue::dataType(static_cast<HexEvent::DataType>(key)).name) + " of another kind";
        }
    }
    return checkClientValues(event, terrainSize);
}

std::string PeerEventCheck::checkFromServer(const HexEvent& event, int32_t terrainSize) {
    std::bitset<HexEvent::NUM_DATA_TYPES> seen;
    if (std::string problem = checkRecords(event, seen); !problem.empty()) {
        return problem;
    }
    const HexEvent::EventType type = event.getType();
    bool sentByServers = false;
    // One form that travels to clients is enough, so a kind whose main form goes elsewhere still
    // passes through its second form. The fields are not compared with those of either form.
    forEachForm(type, [&](const Catalogue::EventKindRow& row) {
        sentByServers = sentByServers || row.net == Catalogue::Net::TO_CLIENTS || row.net == Catalogue::Net::ANSWER;
    });
    if (!sentByServers) {
        return kindName(type) + " is not sent by a server";
    }
    // Every cell a server names lies in its world, the old cell of a move too.
    return checkPositions(event, {HexEvent::POS, HexEvent::TARGET_POS, HexEvent::OLD_POS},
                          terrainSize > 0 ? terrainSize : HexTerrain::MAX_SIZE);
}

std::string PeerEventCheck::checkPacketKeys(std::span<const uint8_t> packet) {
    // An empty packet has no record count to read, so it leaves before packet[0] is touched.
    if (packet.empty()) {
        return {};
    }
    // One bit for each value a byte can take, so keys unknown to the catalogue can be tracked
    // without a range test.
    std::bitset<256> seen;
    const std::size_t records = packet[0];
    std::size_t at = 1;
    // The loop needs the three header bytes of a record, its key and two length bytes, to lie
    // inside the packet. The first byte only claims a number of records; a packet that ends sooner
    // stops the loop.
    for (std::size_t record = 0; record < records && at + 3 <= packet.size(); ++record) {
        const uint8_t key = packet[at];
        if (seen.test(key)) {
            // An unknown key has no catalogue row to take a name from, so it is reported by its
            // number.
            const std::string name = key < HexEvent::NUM_DATA_TYPES
                                         ? std::string(Catalogue::dataType(static_cast<HexEvent::DataType>(key)).name)
                                         : std::to_string(key);
            return "field " + name + " appears twice";
        }
        seen.set(key);
        // Steps over the header and the value, whose length is stored low byte first: length bytes
        // 4 and 1 mean 260 bytes, a step of 263. A length reaching past the end fails the loop's
        // bound before anything is read there.
        at += 3u + packet[at + 1] + 256u * packet[at + 2];
    }
    return {};
}
