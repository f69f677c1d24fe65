// The factories of HexEvent: each builds its kind from the catalogue row, so
// the fields and their wire order are written down once, in HexEventCatalogue.
#include "events/HexEvent.h"
#include "events/HexEventCatalogue.h"

#include <bit>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace {

// Finds the catalogue row that build follows for one factory. Form 0 indexes EVENT_KINDS with the
// kind's own number, so that table has to stay in the order of the EventType enumerators. A
// non-zero form takes the first row of SECOND_FORMS with this type, so a kind can have one second
// form and no more. The result is a reference into the table, not a copy, which lets build bind it
// as a constexpr reference.
constexpr const HexEventCatalogue::EventKindRow& formRow(HexEvent::EventType kind, int form) {
    // A row inserted in the middle of EVENT_KINDS without its enumerator at the same position
    // would make the later kinds pick up their neighbour's fields here, because row.type is not
    // compared on this path.
    if (form == 0) return HexEventCatalogue::EVENT_KINDS[kind];
    for (const auto& row : HexEventCatalogue::SECOND_FORMS)
        if (row.type == kind) return row;
    // Reached when a factory asks for a second form that SECOND_FORMS does not list. build
    // evaluates formRow in constant expressions, so such a factory does not compile.
    throw "no second form of this kind"; // a compile-time error where it is evaluated
}

// The factories append every field without looking for an earlier record of
// its key: that needs the keys of a row to be distinct and none to be TYPE.
constexpr bool distinctFields(const HexEventCatalogue::EventKindRow& row) {
    // Compares each key with the ones before it, so every pair is looked at once. A row without
    // fields passes, as there is nothing to clash. build runs this inside a static_assert, so the
    // quadratic search costs nothing at run time.
    for (std::size_t i = 0; i < row.numFields; ++i) {
        // TYPE is written ahead of the row's fields by both ways of building, so a row that listed
        // it too would put a second TYPE record into the event.
        if (row.fields[i] == HexEvent::TYPE) return false;
        for (std::size_t j = 0; j < i; ++j)
            if (row.fields[i] == row.fields[j]) return false;
    }
    return true;
}

// Whether the factories compose an event of the row's fields whole, in
// registers, inside the object: values of a fixed size that fit beside the
// TYPE record (most events, the commonest of all among them).
constexpr bool composedWhole(const HexEventCatalogue::EventKindRow& row) {
    // The composing code copies value bytes into the low end of a uint64_t and shifts them into
    // place, which gives the right byte order in memory only on a little-endian machine. Elsewhere
    // every kind is built field by field, and kindValueOffsets leaves its whole table at zero to
    // match.
    if constexpr (std::endian::native != std::endian::little) return false;
    // Starts at 7 for the TYPE record: a header of 3 bytes (one for the key, two for the size) and
    // the kind as a 4-byte number.
    uint64_t bytes = 3 + sizeof(uint32_t);
    for (std::size_t i = 0; i < row.numFields; ++i) {
        const HexEventCatalogue::DataTypeRow& field = HexEventCatalogue::DATA_TYPES[row.fields[i]];
        // One text or list field is enough to send the whole row the other way, since its length
        // is not known until the factory is called and the places of later records would depend on
        // it.
        if (field.kind != HexEventCatalogue::ValueKind::FIXED) return false;
        // Each field costs its value plus a 3-byte header, so many small fields fill the area
        // faster than their values suggest: a one-byte flag takes 4 bytes.
        bytes += 3 + field.size;
    }
    // An exact fit counts as fitting. With the area of four 8-byte words, two 8-byte ids give 7 +
    // 11 + 11 = 29 and fit; three give 40 and do not. Adding a field to a catalogue row can
    // therefore move its kind from one way of building to the other without any change in the
    // factories.
    return bytes <= HexEvent::INLINE_BYTES;
}

// Works out, for each kind that build composes whole, the byte at which each key's value starts.
// It repeats build's arithmetic on its own, so a change of the header size or of the record order
// must be made in both places. Only EVENT_KINDS is walked: second forms have other places, and
// build leaves KIND_LAYOUT out of their counts for that reason.
constexpr std::array<std::array<uint8_t, HexEvent::NUM_DATA_TYPES>, HexEvent::NUM_EVENT_TYPES> kindValueOffsets() {
    // Zero-filled, and zero can't be mistaken for a real place: a value follows its 3-byte header,
    // so the lowest possible offset is 3. Keys that a kind lacks, and kinds that are not composed
    // whole, keep the zero.
    std::array<std::array<uint8_t, HexEvent::NUM_DATA_TYPES>, HexEvent::NUM_EVENT_TYPES> offsets{};
    for (const HexEventCatalogue::EventKindRow& row : HexEventCatalogue::EVENT_KINDS) {
        if (!composedWhole(row)) continue;
        // The places build writes the records at: TYPE, then the fields in wire order.
        offsets[row.type][HexEvent::TYPE] = 3;
        // Tracks the start of a record's header, not of its value. The first field's header is at
        // 7, right behind the TYPE record.
        uint64_t record = 3 + sizeof(uint32_t);
        for (std::size_t i = 0; i < row.numFields; ++i) {
            // The value lies 3 bytes behind the header. For a tick event, with one 4-byte field,
            // that is 7 + 3 = 10. The cast to one byte loses nothing, because composedWhole has
            // limited the row to the inline area.
            offsets[row.type][row.fields[i]] = static_cast<uint8_t>(record + 3);
            record += 3 + HexEventCatalogue::DATA_TYPES[row.fields[i]].size;
        }
    }
    return offsets;
}

} // namespace

// constinit makes the compiler reject this table unless it is computed at compile time. It is thus
// complete before any dynamic initialisation runs, and events made or read by the constructors of
// other globals find it filled.
constinit const std::array<std::array<uint8_t, HexEvent::NUM_DATA_TYPES>, HexEvent::NUM_EVENT_TYPES>
    HexEvent::KIND_VALUE_OFFSETS = kindValueOffsets();

// True when an argument of type Arg encodes to the value kind of the key, so
// that a factory cannot put a value of the wrong size under a key.
template <HexEvent::DataType Key, typename Arg>
constexpr bool HexEvent::fitsField() {
    using Kind = HexEventCatalogue::ValueKind;
    // Taken from the key alone, so the answer depends on the key's own data type row and the
    // argument's type, not on the event kind that uses them.
    constexpr const HexEventCatalogue::DataTypeRow& row = HexEventCatalogue::DATA_TYPES[Key];
    using T = std::remove_cvref_t<Arg>;
    // For fixed values the test is about size, not meaning: int32_t, uint32_t and a 4-byte enum
    // all pass for a 4-byte key. Two neighbouring arguments of equal size that have been swapped
    // still compile, so the order in each factory has to be compared with the catalogue row by
    // eye.
    if constexpr (row.kind == Kind::FIXED) {
        // A coordinate is stored as the array that toArray returns, so that array is measured and
        // not the coordinate object, whose own size may differ.
        if constexpr (isCoord<T>) return sizeof(std::declval<const T&>().toArray()) == row.size;
        else return std::is_trivially_copyable_v<T> && sizeof(T) == row.size;
    } else if constexpr (row.kind == Kind::STRING || row.kind == Kind::TEXT) {
        // A text has no size to compare at compile time, so being a text type is the whole
        // condition.
        return isText<T>;
    } else if constexpr (row.kind == Kind::ID_LIST || row.kind == Kind::SLOT_TYPE_LIST ||
                         row.kind == Kind::COLOR_LIST) {
        // For a list the row's size is that of one item. A vector of uint64_t therefore needs a
        // key with size 8, whatever number of items it holds at run time, an empty list included.
        if constexpr (isList<T>) return sizeof(typename ListTraits<T>::Item) == row.size;
        else return false;
    } else {
        // A value kind that none of the branches above handles is refused, so a catalogue row with
        // such a field can't be used through build until a branch is added here.
        return false;
    }
}

template <HexEvent::EventType Kind, int Form, typename... Args>
[[gnu::always_inline]] inline std::unique_ptr<HexEvent> HexEvent::build(const Args&... args) {
    // Being constexpr, the lookup doubles as the check that the requested form exists.
    constexpr const HexEventCatalogue::EventKindRow& row = formRow(Kind, Form);
    // Ties the factories to the catalogue: a field added to a row breaks the build of its factory
    // until an argument for it is given.
    static_assert(row.numFields == sizeof...(Args), "a factory must give every field of its kind");
    // Needed by both ways below, since neither looks for an existing record before it writes one.
    static_assert(distinctFields(row), "a kind lists each key once, TYPE never");
    static_assert(
        []<std::size_t... I>(std::index_sequence<I...>) {
            return (fitsField<row.fields[I], Args>() && ...);
        }(std::index_sequence_for<Args...>{}),
        "a factory argument does not fit its field");
    // Again 7 bytes, the same start that composedWhole and kindValueOffsets use. The three have to
    // agree, or readers that rely on KIND_VALUE_OFFSETS would look in the wrong place.
    constexpr uint64_t typeRecord = 3 + sizeof(uint32_t);
    // The branch not taken is not instantiated, so the packing code is never compiled for texts,
    // lists or events that are too long.
    if constexpr (composedWhole(row)) {
        // Adds up the bytes of the field records, headers included. The sum is seeded with 0 so
        // that a kind without fields gives 0 and its event consists of the 7 TYPE bytes.
        constexpr uint64_t recordBytes = []<std::size_t... I>(std::index_sequence<I...>) {
            return (uint64_t{0} + ... + (3 + HexEventCatalogue::DATA_TYPES[row.fields[I]].size));
        }
        (std::index_sequence_for<Args...>{});
        // The records appendField would write, composed at offsets known
        // here into the four words of the record area, which then go to the
        // event in four stores. Written byte by byte they took a dozen stores or more, and
        // a new event's cost is mostly its stores. fitsField made sure that
        // each argument encodes to its key's size.
        uint64_t words[INLINE_BYTES / 8] = {uint64_t{TYPE} | (uint64_t{4} << 8) | (uint64_t{Kind} << 24), 0, 0, 0};
        // ORs the low bytes of value into the words from byte offset at on.
        auto place = [&words](uint64_t at, uint64_t value, uint64_t bytes) {
            // Turns the byte offset into a bit distance within its word. The first field's header
            // at byte 7 gets (7 % 8) * 8 = 56, so it begins in the top byte of words[0].
            const uint64_t shift = (at % 8) * 8;
            // OR is enough because the words start out zero past the TYPE record and each byte is
            // placed once. The value must have no bits set beyond its byte count, or they would
            // leak into the record that follows.
            words[at / 8] |= value << shift;
            // Carries over what did not fit. The header at byte 7 has 3 bytes: 56 + 24 = 80 is
            // over 64, so the key stays in words[0] and value >> 8 puts the two size bytes into
            // words[1]. The test for shift 0 prevents a shift by 64, which is undefined, and the
            // second test keeps a value that ends exactly at the end of the area from touching a
            // word behind the array.
            if (shift != 0 && shift + bytes * 8 > 64) words[at / 8 + 1] |= value >> (64 - shift);
        };
        // The running place of the next header. It changes only in write, which makes the order of
        // the write calls the order of the records.
        uint64_t offset = typeRecord;
        // The field's index arrives as the type of an integral_constant, because the body needs it
        // as a compile-time constant to look up key and size, and an ordinary argument would not
        // be one.
        auto write = [&]<std::size_t J, typename Arg>(std::integral_constant<std::size_t, J>, const Arg& arg) {
            // The key comes from the catalogue and not from the caller, so a factory cannot name a
            // wrong one; it can only pass its arguments in a wrong order.
            constexpr DataType key = formRow(Kind, Form).fields[J];
            constexpr uint64_t size = HexEventCatalogue::DATA_TYPES[key].size;
            // putValue handles at most two 8-byte pieces. The area itself would have room for a
            // single value of up to 32 - 7 - 3 = 22 bytes, so a key of 17 to 22 bytes would pass
            // composedWhole and has to be stopped here.
            static_assert(size <= 16);
            // Writes the header: the key in the first byte and the size in the next two, low byte
            // first. An 8-byte value gives the bytes key, 8, 0.
            place(offset, uint64_t{key} | (size << 8), 3);
            auto putValue = [&](const void* value) {
                constexpr uint64_t low = size < 8 ? size : 8;
                // Cleared first because the copy may fill only part of it. A bool sets one byte,
                // and the other seven have to be zero when place ORs the word in.
                uint64_t bytes = 0;
                // memcpy reads the object's bytes whatever its type or alignment, so floats, enums
                // and small structs all go through this one line without breaking the aliasing
                // rules.
                std::memcpy(&bytes, value, low);
                place(offset + 3, bytes, low);
                // The rest of a value of 9 to 16 bytes. An array of three floats has 12: the first
                // 8 go to offset + 3, the last 4 to offset + 11.
                if constexpr (size > 8) {
                    uint64_t high = 0;
                    std::memcpy(&high, static_cast<const uint8_t*>(value) + 8, size - 8);
                    // 11 is the 3 header bytes plus the 8 value bytes already placed.
                    place(offset + 11, high, size - 8);
                }
            };
            // Has to make the same distinction as fitsField: there the array of a coordinate was
            // measured, so here the array is what gets stored.
            if constexpr (isCoord<Arg>) {
                // Kept in a named local so that it is still alive while putValue reads through the
                // pointer.
                const auto components = arg.toArray();
                putValue(&components);
            } else {
                // Stores the raw bytes of the argument, which is allowed because fitsField has
                // required a trivially copyable type of exactly the key's size.
                putValue(&arg);
            }
            // Moves on only after header and value have been placed, since both are addressed from
            // the start of the record.
            offset += 3 + size;
        };
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (write(std::integral_constant<std::size_t, I>{}, args), ...);
        }
        (std::index_sequence_for<Args...>{});
        (void)write;
        // Gathers the bits of TYPE and of the row's keys into one byte at compile time. There are
        // many more keys than the byte has bits, so a set bit cannot be taken to mean one
        // particular key. The inner fold starts from 0, which leaves just the bit of TYPE for a
        // kind without fields.
        constexpr uint8_t keyBits = []<std::size_t... I>(std::index_sequence<I...>) {
            return static_cast<uint8_t>(keyBit(TYPE) |
                                        (uint8_t{0} | ... | keyBit(static_cast<uint8_t>(row.fields[I]))));
        }
        (std::index_sequence_for<Args...>{});
        // The first form's places are the ones in KIND_VALUE_OFFSETS.
        constexpr uint8_t layout = Form == 0 ? KIND_LAYOUT : 0;
        // Packs the event's bookkeeping into one 32-bit value: the bytes used in the low 16 bits,
        // the number of records in the next 8, the key bits and the layout flag in the top 8. TYPE
        // counts in both numbers, so a tick event has 7 + 7 = 14 bytes and 2 records. The
        // constructor that takes the words must unpack it in the same way.
        constexpr uint32_t counts = static_cast<uint32_t>(typeRecord + recordBytes) |
                                    (static_cast<uint32_t>(1 + sizeof...(Args)) << 16) |
                                    (uint32_t{static_cast<uint8_t>(keyBits | layout)} << 24);
        // The pool's slow way is a call of its own, so that this path keeps
        // nothing across a call (no registers saved and restored).
        void* block = EventBlockPool::allocateCached(EventBlockPool::EVENT_OBJECT);
        // The fallback gets the words by value together with the counts, so the event it makes
        // holds the same contents as one made on the direct path.
        if (block == nullptr) [[unlikely]]
            return makeFromWords(words[0], words[1], words[2], words[3], counts);
        // The global placement new constructs in the block just obtained and allocates nothing
        // itself. The unique_ptr will end the event with an ordinary delete, the same as for one
        // from makeFromWords, so the two origins must remain interchangeable for that delete.
        return std::unique_ptr<HexEvent>(::new (block) HexEvent(words[0], words[1], words[2], words[3], counts));
    } else {
        // The way for texts, lists and longer rows. The event is made from the kind alone, and its
        // owner is in place before any field is added, so an exception from a later step releases
        // it.
        auto event = std::make_unique<HexEvent>(Kind);
        // The comma fold runs from left to right, which puts the fields into the event in
        // catalogue order. addFreshValue may be used because distinctFields has ruled out a second
        // record of a key.
        [&]<std::size_t... I>(std::index_sequence<I...>) { (event->addFreshValue(row.fields[I], args), ...); }
        (std::index_sequence_for<Args...>{});
        return event;
    }
}

// The out-of-line end of build's composing path, used when the pool has no cached block. It stays
// a separate function so that the many inlined copies of build contain one plain call here. Words
// and counts are expected ready-made; nothing is checked or changed.
std::unique_ptr<HexEvent> HexEvent::makeFromWords(uint64_t word0, uint64_t word1, uint64_t word2, uint64_t word3,
                                                  uint32_t counts) {
    // Allocates through an ordinary new expression, unlike the placement new in build, and wraps
    // the result at once so that the caller owns it from the start.
    return std::unique_ptr<HexEvent>(new HexEvent(word0, word1, word2, word3, counts));
}

// Takes no parameters: the numbers sent are the version constants this program was compiled with.
std::unique_ptr<HexEvent> HexEvent::makeVersionCheckRequestEvent() {
    return build<VERSION_CHECK_REQUEST_EVENT, 0>(VERSION_MAJOR, VERSION_MINOR, VERSION_PATCH);
}

// The answer carries the verdict first and then this side's own version numbers, not those of the
// peer that asked.
std::unique_ptr<HexEvent> HexEvent::makeVersionCheckEvent(bool versionAccepted) {
    return build<VERSION_CHECK_EVENT, 0>(versionAccepted, VERSION_MAJOR, VERSION_MINOR, VERSION_PATCH);
}

// The smallest event with a value and a good one to trace: the TYPE record in bytes 0 to 6, the
// header in 7 to 9, the tick in 10 to 13, 14 bytes in all.
std::unique_ptr<HexEvent> HexEvent::makeTickEvent(uint32_t tick) { return build<TICK_EVENT, 0>(tick); }

// The second form of the tick event, with the paused flag added. Its kind equals that of
// makeTickEvent, so a receiver can tell the two apart only by whether the flag's record is there.
// Its places are not the ones in KIND_VALUE_OFFSETS, and build therefore leaves the layout flag
// unset.
std::unique_ptr<HexEvent> HexEvent::makeServerTickEvent(uint32_t tick, bool paused) {
    return build<TICK_EVENT, 1>(tick, paused);
}

// A kind without fields. The packs in build are empty and the event is the TYPE record alone, 7
// bytes and 1 record.
std::unique_ptr<HexEvent> HexEvent::makeTickRequestEvent() { return build<TICK_REQUEST_EVENT, 0>(); }

std::unique_ptr<HexEvent> HexEvent::makeTerrainSizeEvent(int32_t size) { return build<TERRAIN_SIZE_EVENT, 0>(size); }

std::unique_ptr<HexEvent> HexEvent::makeTerrainSizeRequestEvent() { return build<TERRAIN_SIZE_REQUEST_EVENT, 0>(); }

// The text comes first, so this event is made by appending fields even though the id alone would
// fit the composed way.
std::unique_ptr<HexEvent> HexEvent::makeProfileSetupRequestEvent(std::string_view profileUid, uint64_t connectionId) {
    return build<PROFILE_SETUP_REQUEST_EVENT, 0>(profileUid, connectionId);
}

std::unique_ptr<HexEvent> HexEvent::makeCreatureSetupRequestEvent(uint64_t connectionId) {
    return build<CREATURE_SETUP_REQUEST_EVENT, 0>(connectionId);
}

std::unique_ptr<HexEvent> HexEvent::makeCreatureControlRequestEvent(uint64_t connectionId, std::string_view profileUid,
                                                                    uint64_t creatureId, uint64_t creatureType,
                                                                    std::string_view name) {
    // The catalogue row has one text field more than the factory has parameters. build insists on
    // an argument for every field, so an empty text is passed for the last one; leaving it out
    // would not compile.
    return build<CREATURE_CONTROL_REQUEST_EVENT, 0>(connectionId, profileUid, creatureId, creatureType, name,
                                                    std::string_view());
}

std::unique_ptr<HexEvent> HexEvent::makeCreatureControlEvent(uint64_t connectionId, uint64_t creatureId) {
    // The arguments change places here: the parameters start with the connection, the row with the
    // creature. Both are 64-bit ids, so the compiler would accept either order, and putting them
    // in parameter order would exchange the two values without a word.
    return build<CREATURE_CONTROL_EVENT, 0>(creatureId, connectionId);
}

std::unique_ptr<HexEvent> HexEvent::makeDisconnectRequestEvent(uint64_t connectionId) {
    return build<DISCONNECT_REQUEST_EVENT, 0>(connectionId);
}

std::unique_ptr<HexEvent> HexEvent::makeDisconnectEvent(uint64_t connectionId) {
    return build<DISCONNECT_EVENT, 0>(connectionId);
}

std::unique_ptr<HexEvent> HexEvent::makeWorldInfoRequestEvent(uint64_t connectionId) {
    return build<WORLD_INFO_REQUEST_EVENT, 0>(connectionId);
}

std::unique_ptr<HexEvent> HexEvent::makeWorldInfoEvent(std::string_view worldName, std::string_view worldUid) {
    return build<WORLD_INFO_EVENT, 0>(worldName, worldUid);
}

std::unique_ptr<HexEvent> HexEvent::makeNewClientConnectionEvent(uint64_t connectionId) {
    return build<NEW_CLIENT_CONNECTION_EVENT, 0>(connectionId);
}

// The three numbers at the end have the same type, so callers have to keep to size, seed, port;
// neither the signature nor the field check can notice a mix-up.
std::unique_ptr<HexEvent> HexEvent::makeNewGameRequestEvent(std::string_view name, std::string_view worldName,
                                                            uint32_t size, uint32_t seed, uint32_t port) {
    return build<NEW_GAME_REQUEST_EVENT, 0>(name, worldName, size, seed, port);
}

std::unique_ptr<HexEvent> HexEvent::makeLoadGameRequestEvent(std::string_view name, std::string_view worldName,
                                                             uint32_t port) {
    return build<LOAD_GAME_REQUEST_EVENT, 0>(name, worldName, port);
}

std::unique_ptr<HexEvent> HexEvent::makeJoinGameRequestEvent(std::string_view ip, uint32_t port) {
    return build<JOIN_GAME_REQUEST_EVENT, 0>(ip, port);
}

// Creature, flag and tick take 7 + 11 + 4 + 7 = 29 bytes, so the event is still composed whole.
std::unique_ptr<HexEvent> HexEvent::makeGamePauseEvent(uint64_t creatureId, bool paused, uint32_t tick) {
    return build<PAUSE_GAME_EVENT, 0>(creatureId, paused, tick);
}

std::unique_ptr<HexEvent> HexEvent::makeGamePauseRequestEvent(uint64_t creatureId) {
    return build<PAUSE_GAME_REQUEST_EVENT, 0>(creatureId);
}

std::unique_ptr<HexEvent> HexEvent::makeWorldLoadingStartEvent() { return build<WORLD_LOADING_START_EVENT, 0>(); }

std::unique_ptr<HexEvent> HexEvent::makeWorldLoadingCompleteEvent() { return build<WORLD_LOADING_COMPLETE_EVENT, 0>(); }

std::unique_ptr<HexEvent> HexEvent::makeSteadyTickEvent(uint32_t tick) { return build<STEADY_TICK_EVENT, 0>(tick); }

// Fills the inline area to the last byte: 7 + 7 + 7 + 11 = 32. The link key's value starts at byte
// 24, a word boundary, and takes up the whole fourth word. One more field, or a wider one, would
// move this kind to the appending way.
std::unique_ptr<HexEvent> HexEvent::makeLostPacketsRequestEvent(uint32_t first, uint32_t amount, uint64_t linkKey) {
    return build<LOST_PACKETS_REQUEST_EVENT, 0>(first, amount, linkKey);
}

// Four 4-byte numbers need 4 * 7 = 28 bytes besides the 7 of TYPE. The sum of 35 is over the
// limit, so the fields are appended one at a time.
std::unique_ptr<HexEvent> HexEvent::makeKeyEvent(int32_t keyCode, int32_t keyScancode, int32_t keyAction,
                                                 int32_t keyMods) {
    return build<HEX_KEY_EVENT, 0>(keyCode, keyScancode, keyAction, keyMods);
}

std::unique_ptr<HexEvent> HexEvent::makeCharEvent(uint32_t charCode) { return build<HEX_CHAR_EVENT, 0>(charCode); }

// Composed whole in 7 + 7 + 7 = 21 bytes.
std::unique_ptr<HexEvent> HexEvent::makeMouseMoveEvent(int32_t posX, int32_t posY) {
    return build<MOUSE_MOVE_EVENT, 0>(posX, posY);
}

std::unique_ptr<HexEvent> HexEvent::makeMouseButtonEvent(int32_t button, int32_t buttonAction, int32_t buttonMods) {
    return build<MOUSE_BUTTON_EVENT, 0>(button, buttonAction, buttonMods);
}

std::unique_ptr<HexEvent> HexEvent::makeMouseScrollEvent(int32_t posX, int32_t posY) {
    return build<MOUSE_SCROLL_EVENT, 0>(posX, posY);
}

// The tile position is an integer coordinate and goes in through toArray, while posXyz is a plain
// array whose bytes are stored directly.
std::unique_ptr<HexEvent> HexEvent::makeMouseWorldMoveEvent(const HexCoord& pos, HexFace::Face tileFace,
                                                            const std::array<float, 3>& posXyz) {
    return build<MOUSE_WORLD_MOVE_EVENT, 0>(pos, tileFace, posXyz);
}

std::unique_ptr<HexEvent> HexEvent::makeMouseInventorySlotEvent(uint64_t containerId, uint32_t containerIndex) {
    return build<MOUSE_INVENTORY_SLOT_EVENT, 0>(containerId, containerIndex);
}

std::unique_ptr<HexEvent> HexEvent::makeCursorUpdateEvent(int32_t cursorType, uint64_t requesterId) {
    return build<CURSOR_UPDATE_EVENT, 0>(cursorType, requesterId);
}

// An id and three 4-byte numbers add up to 7 + 11 + 21 = 39 bytes, too many for the composed way.
std::unique_ptr<HexEvent> HexEvent::makeCursorCustomUpdateEvent(uint64_t graphicsId, uint32_t posX, uint32_t posY,
                                                                int32_t stackSize) {
    return build<CURSOR_CUSTOM_UPDATE_EVENT, 0>(graphicsId, posX, posY, stackSize);
}

std::unique_ptr<HexEvent> HexEvent::makeScreenWorldPosEvent(const ScreenBorders& screenBorders) {
    return build<SCREEN_WORLD_POS_EVENT, 0>(screenBorders);
}

std::unique_ptr<HexEvent> HexEvent::makeAbilitySelectedSlotEvent(int32_t slotNum) {
    return build<ABILITY_SELECTED_SLOT_EVENT, 0>(slotNum);
}

std::unique_ptr<HexEvent> HexEvent::makeAbilitySlotEditRequestEvent(int32_t slotNum) {
    return build<ABILITY_SLOT_EDIT_REQUEST_EVENT, 0>(slotNum);
}

std::unique_ptr<HexEvent> HexEvent::makeAbilitySlotSetItemRequestEvent(int32_t slotNum, uint64_t itemId) {
    return build<ABILITY_SLOT_SET_ITEM_REQUEST_EVENT, 0>(slotNum, itemId);
}

std::unique_ptr<HexEvent> HexEvent::makeTerrainCreatureSelectedEvent(uint64_t creatureId) {
    return build<TERRAIN_CREATURE_SELECTED_EVENT, 0>(creatureId);
}

std::unique_ptr<HexEvent> HexEvent::makeMenuCreatureSelectedEvent(uint64_t creatureId) {
    return build<MENU_CREATURE_SELECTED_EVENT, 0>(creatureId);
}

std::unique_ptr<HexEvent> HexEvent::makeCreatureSelectedEvent(uint64_t creatureId) {
    return build<CREATURE_SELECTED_EVENT, 0>(creatureId);
}

std::unique_ptr<HexEvent> HexEvent::makeItemSelectedEvent(uint64_t itemId) {
    return build<ITEM_SELECTED_EVENT, 0>(itemId);
}

std::unique_ptr<HexEvent> HexEvent::makeSelectedCreatureInfoEvent(uint64_t creatureId) {
    return build<SELECTED_CREATURE_INFO_EVENT, 0>(creatureId);
}

std::unique_ptr<HexEvent> HexEvent::makeRotateCameraEvent(int32_t angle) {
    return build<ROTATE_CAMERA_EVENT, 0>(angle);
}

// The camera position is a 12-byte value, so this is a case where putValue needs its second piece:
// the mode's record ends at byte 14, the position's value begins at 17 and its last 4 bytes at 25.
// The event ends at 29.
std::unique_ptr<HexEvent> HexEvent::makeSetCameraModeEvent(int32_t cameraMode, const std::array<float, 3>& cameraPos) {
    return build<SET_CAMERA_MODE_EVENT, 0>(cameraMode, cameraPos);
}

// The two coordinates have the same type and go to different keys, so only their position in the
// call tells the current one from the target.
std::unique_ptr<HexEvent> HexEvent::makeMiniMapPosEvent(bool valid, const HexCoord& pos, bool selected,
                                                        const HexCoord& targetPos) {
    return build<MINI_MAP_POS_EVENT, 0>(valid, pos, selected, targetPos);
}

std::unique_ptr<HexEvent> HexEvent::makeMouseOverMenuEvent(bool valid) {
    return build<MOUSE_OVER_MENU_EVENT, 0>(valid);
}

std::unique_ptr<HexEvent> HexEvent::makeTextInputFocusEvent(uint64_t requesterId, bool textInputFocus) {
    return build<TEXT_INPUT_FOCUS_EVENT, 0>(requesterId, textInputFocus);
}

std::unique_ptr<HexEvent> HexEvent::makeLookAtTileRequestEvent(const HexCoord& pos, HexFace::Face tileFace) {
    return build<LOOK_AT_TILE_REQUEST_EVENT, 0>(pos, tileFace);
}

std::unique_ptr<HexEvent> HexEvent::makeLookAtItemRequestEvent(uint64_t itemId) {
    return build<LOOK_AT_ITEM_REQUEST_EVENT, 0>(itemId);
}

std::unique_ptr<HexEvent> HexEvent::makeLookAtCreatureRequestEvent(uint64_t creatureId) {
    return build<LOOK_AT_CREATURE_REQUEST_EVENT, 0>(creatureId);
}

// An empty list is accepted like any other: the check in build concerns the item type, not the
// number of items.
std::unique_ptr<HexEvent> HexEvent::makeVisibleCreaturesEvent(const std::vector<uint64_t>& creatureList) {
    return build<VISIBLE_CREATURES_EVENT, 0>(creatureList);
}

std::unique_ptr<HexEvent> HexEvent::makeOpenRenameMenuEvent(uint64_t creatureId, uint64_t targetId) {
    return build<OPEN_RENAME_MENU_EVENT, 0>(creatureId, targetId);
}

std::unique_ptr<HexEvent> HexEvent::makeOpenBookEvent(uint64_t creatureId, uint64_t abilityId) {
    return build<OPEN_BOOK_EVENT, 0>(creatureId, abilityId);
}

std::unique_ptr<HexEvent> HexEvent::makeOpenRulerEvent(uint64_t creatureId) {
    return build<OPEN_RULER_EVENT, 0>(creatureId);
}

std::unique_ptr<HexEvent> HexEvent::makeSetDrawHeightOverrideEvent(bool valid, int32_t amount) {
    return build<SET_DRAW_HEIGHT_OVERRIDE_EVENT, 0>(valid, amount);
}

// The action is an enum stored by its bytes. If its underlying type changed size, the
// static_assert in build would fail here until the catalogue's size for the key was changed too.
std::unique_ptr<HexEvent> HexEvent::makeInputActionEvent(InputKinds::Action inputAction, int32_t keyAction,
                                                         int32_t keyMods) {
    return build<INPUT_ACTION_EVENT, 0>(inputAction, keyAction, keyMods);
}

std::unique_ptr<HexEvent> HexEvent::makeCreatureMoveRequestEvent(uint64_t creatureId,
                                                                 HexCoord2d::HexDirection direction) {
    return build<CREATURE_MOVE_REQUEST_EVENT, 0>(creatureId, direction);
}

std::unique_ptr<HexEvent> HexEvent::makeCreatureMoveSpecialRequestEvent(uint64_t creatureId,
                                                                        HexCoord2d::HexDirection direction,
                                                                        int32_t stepHeight) {
    return build<CREATURE_MOVE_SPECIAL_REQUEST_EVENT, 0>(creatureId, direction, stepHeight);
}

std::unique_ptr<HexEvent>
HexEvent::makeCreaturePhaseMoveRequestEvent(uint64_t creatureId, HexCoord2d::HexDirection direction, int32_t distance) {
    return build<CREATURE_PHASE_MOVE_REQUEST_EVENT, 0>(creatureId, direction, distance);
}

std::unique_ptr<HexEvent> HexEvent::makeCreatureLadderMoveRequestEvent(uint64_t creatureId, const HexCoord& botPos,
                                                                       const HexCoord& topPos) {
    return build<CREATURE_LADDER_MOVE_REQUEST_EVENT, 0>(creatureId, botPos, topPos);
}

std::unique_ptr<HexEvent> HexEvent::makeCreatureMoveBlockedEvent(uint64_t creatureId,
                                                                 HexCoord2d::HexDirection direction) {
    return build<CREATURE_MOVE_BLOCKED_EVENT, 0>(creatureId, direction);
}

std::unique_ptr<HexEvent> HexEvent::makeCreatureRotateRequestEvent(uint64_t creatureId,
                                                                   HexCoord2d::HexDirection direction) {
    return build<CREATURE_ROTATE_REQUEST_EVENT, 0>(creatureId, direction);
}

std::unique_ptr<HexEvent> HexEvent::makeCreatureStopRequestEvent(uint64_t creatureId) {
    return build<CREATURE_STOP_REQUEST_EVENT, 0>(creatureId);
}

// The id and the two ticks already bring the event to 7 + 11 + 14 = 32 bytes, so with the
// coordinates it cannot be composed whole.
std::unique_ptr<HexEvent> HexEvent::makeCreatureStartMoveEvent(uint64_t creatureId, const HexCoord& pos,
                                                               const HexCoord& targetPos, uint32_t startTick,
                                                               uint32_t endTick) {
    return build<CREATURE_START_MOVE_EVENT, 0>(creatureId, pos, targetPos, startTick, endTick);
}

std::unique_ptr<HexEvent> HexEvent::makeCreatureUpdatePosEvent(uint64_t creatureId, const HexCoord& oldPos,
                                                               const HexCoord& pos) {
    // The row has the new position before the old one, the reverse of the parameters. Both are
    // HexCoord, so an exchange would pass every compile-time check and make the creature appear to
    // move backwards.
    return build<CREATURE_UPDATE_POS_EVENT, 0>(creatureId, pos, oldPos);
}

std::unique_ptr<HexEvent> HexEvent::makeCreatureEndMoveEvent(uint64_t creatureId) {
    return build<CREATURE_END_MOVE_EVENT, 0>(creatureId);
}

std::unique_ptr<HexEvent> HexEvent::makeCreaturePathMoveRequestEvent(uint64_t creatureId, const HexCoord& pos) {
    return build<CREATURE_PATH_MOVE_REQUEST, 0>(creatureId, pos);
}

std::unique_ptr<HexEvent> HexEvent::makeCreatureEnterProximityEvent(uint64_t creatureId) {
    return build<CREATURE_ENTER_PROXIMITY_EVENT, 0>(creatureId);
}

std::unique_ptr<HexEvent> HexEvent::makeCreatureLeftProximityEvent(uint64_t creatureId) {
    return build<CREATURE_LEFT_PROXIMITY_EVENT, 0>(creatureId);
}

std::unique_ptr<HexEvent> HexEvent::makeItemEnterProximityEvent(uint64_t itemId) {
    return build<ITEM_ENTER_PROXIMITY_EVENT, 0>(itemId);
}

std::unique_ptr<HexEvent> HexEvent::makeItemLeftProximityEvent(uint64_t itemId) {
    return build<ITEM_LEFT_PROXIMITY_EVENT, 0>(itemId);
}

std::unique_ptr<HexEvent> HexEvent::makePosEnterProximityEvent(const HexCoord& pos) {
    return build<POS_ENTER_PROXIMITY_EVENT, 0>(pos);
}

std::unique_ptr<HexEvent> HexEvent::makePosLeftProximityEvent(const HexCoord& pos) {
    return build<POS_LEFT_PROXIMITY_EVENT, 0>(pos);
}

std::unique_ptr<HexEvent> HexEvent::makeTileEnterProximityEvent(const HexCoord& pos, uint64_t tileTypeId) {
    return build<TILE_ENTER_PROXIMITY_EVENT, 0>(pos, tileTypeId);
}

std::unique_ptr<HexEvent> HexEvent::makeTileLeftProximityEvent(const HexCoord& pos, uint64_t tileTypeId) {
    return build<TILE_LEFT_PROXIMITY_EVENT, 0>(pos, tileTypeId);
}

// Just misses the composed way: two ids and a one-byte flag come to 7 + 22 + 4 = 33 bytes, one
// more than the area holds.
std::unique_ptr<HexEvent> HexEvent::makePathFoundEvent(uint64_t creatureId, uint64_t targetId, bool valid) {
    return build<PATH_FOUND_EVENT, 0>(creatureId, targetId, valid);
}

// The same two-id shape as many events here: 7 + 11 + 11 = 29 bytes, composed whole.
std::unique_ptr<HexEvent> HexEvent::makePathToItemNotFoundEvent(uint64_t creatureId, uint64_t itemId) {
    return build<PATH_TO_ITEM_NOT_FOUND_EVENT, 0>(creatureId, itemId);
}

std::unique_ptr<HexEvent> HexEvent::makePathToLocationNotFoundEvent(uint64_t creatureId, const HexCoord& pos) {
    return build<PATH_TO_LOCATION_NOT_FOUND_EVENT, 0>(creatureId, pos);
}

std::unique_ptr<HexEvent> HexEvent::makeCreatureInvalidEvent(uint64_t creatureId) {
    return build<CREATURE_INVALID_EVENT, 0>(creatureId);
}

std::unique_ptr<HexEvent> HexEvent::makeCreatureInfoRequestEvent(uint64_t creatureId) {
    return build<CREATURE_INFO_REQUEST_EVENT, 0>(creatureId);
}

// The property and its type are separate enums in separate fields.
// makeCreaturePropertyConstraintEvent passes the same arguments in the same order, and the kind
// alone tells the two events apart.
std::unique_ptr<HexEvent>
HexEvent::makeCreatureUpdatePropertyEvent(uint64_t creatureId, CreatureKinds::Property creaturePropertyType,
                                          CreatureKinds::PropertyType creaturePropertyTypeType) {
    return build<CREATURE_UPDATE_PROPERTY_EVENT, 0>(creatureId, creaturePropertyType, creaturePropertyTypeType);
}

std::unique_ptr<HexEvent>
HexEvent::makeCreaturePropertyConstraintEvent(uint64_t creatureId, CreatureKinds::Property creaturePropertyType,
                                              CreatureKinds::PropertyType creaturePropertyTypeType) {
    return build<CREATURE_PROPERTY_CONSTRAINT_EVENT, 0>(creatureId, creaturePropertyType, creaturePropertyTypeType);
}

// creatureProperties is handed over as one argument and fills one field, so its type has to match
// that key's entry in the catalogue as a whole.
std::unique_ptr<HexEvent> HexEvent::makeCreatureInfoEvent(uint64_t creatureId, const HexCoord& pos,
                                                          const CreatureProperties& creatureProperties,
                                                          CreatureKinds::PropertyType creaturePropertyTypeType) {
    return build<CREATURE_INFO_EVENT, 0>(creatureId, pos, creatureProperties, creaturePropertyTypeType);
}

std::unique_ptr<HexEvent> HexEvent::makeCreatureAbilityInfoEvent(uint64_t creatureId,
                                                                 const std::vector<uint64_t>& abilityList) {
    return build<CREATURE_ABILITY_INFO_EVENT, 0>(creatureId, abilityList);
}

std::unique_ptr<HexEvent> HexEvent::makeCreatureCreatedEvent(uint64_t creatureId) {
    return build<CREATURE_CREATED_EVENT, 0>(creatureId);
}

std::unique_ptr<HexEvent> HexEvent::makeCreatureRemovedEvent(uint64_t creatureId) {
    return build<CREATURE_REMOVED_EVENT, 0>(creatureId);
}

std::unique_ptr<HexEvent> HexEvent::makeCreatureDestroyedEvent(uint64_t creatureId) {
    return build<CREATURE_DESTROYED_EVENT, 0>(creatureId);
}

std::unique_ptr<HexEvent> HexEvent::makeMainCreatureCreatedEvent(uint64_t creatureId) {
    return build<MAIN_CREATURE_CREATED_EVENT, 0>(creatureId);
}

std::unique_ptr<HexEvent> HexEvent::makeCreatureOutOfRangeEvent(uint64_t creatureId) {
    return build<CREATURE_OUT_OF_RANGE_EVENT, 0>(creatureId);
}

std::unique_ptr<HexEvent> HexEvent::makeCreatureBrainStartRequestEvent(uint64_t creatureId) {
    return build<CREATURE_BRAIN_START_REQUEST_EVENT, 0>(creatureId);
}

std::unique_ptr<HexEvent> HexEvent::makeCreatureBrainStopRequestEvent(uint64_t creatureId) {
    return build<CREATURE_BRAIN_STOP_REQUEST_EVENT, 0>(creatureId);
}

std::unique_ptr<HexEvent> HexEvent::makeCreatureMasterChangedEvent(uint64_t creatureId, uint64_t targetId) {
    return build<CREATURE_MASTER_CHANGED_EVENT, 0>(creatureId, targetId);
}

std::unique_ptr<HexEvent> HexEvent::makeStatEffectUpdateEvent(uint64_t creatureId, uint64_t effectId) {
    return build<STAT_EFFECT_UPDATE_EVENT, 0>(creatureId, effectId);
}

std::unique_ptr<HexEvent> HexEvent::makeHungerUpdateEvent(uint64_t creatureId, bool hungry) {
    return build<CREATURE_HUNGER_EVENT, 0>(creatureId, hungry);
}

std::unique_ptr<HexEvent> HexEvent::makeBehaviorInfoRequestEvent(uint64_t creatureId) {
    return build<BEHAVIOR_INFO_REQUEST_EVENT, 0>(creatureId);
}

std::unique_ptr<HexEvent> HexEvent::makeBehaviorInfoEvent(uint64_t creatureId, std::string_view behaviorStr,
                                                          std::string_view taskStr, std::string_view taskTypeStr,
                                                          std::string_view taskClassStr) {
    return build<BEHAVIOR_INFO_EVENT, 0>(creatureId, behaviorStr, taskStr, taskTypeStr, taskClassStr);
}

// The colours travel as a list whose items must have the size the catalogue gives for a colour. A
// change to the layout of Color that alters its size stops the compilation here and in the two
// factories that follow.
std::unique_ptr<HexEvent> HexEvent::makeCustomizeCreatureGraphicsRequestEvent(uint64_t creatureId,
                                                                              uint64_t baseGraphicsId,
                                                                              const std::vector<Color>& colorList) {
    return build<CUSTOMIZE_CREATURE_GRAPHICS_REQUEST_EVENT, 0>(creatureId, baseGraphicsId, colorList);
}

std::unique_ptr<HexEvent>
HexEvent::makeCustomizeCreatureExtraGraphicsRequestEvent(uint64_t creatureId, uint64_t baseGraphicsId,
                                                         const std::vector<Color>& colorList) {
    return build<CUSTOMIZE_CREATURE_EXTRA_GRAPHICS_REQUEST_EVENT, 0>(creatureId, baseGraphicsId, colorList);
}

std::unique_ptr<HexEvent> HexEvent::makeCustomGraphicsDefinitionEvent(uint64_t graphicsId, uint64_t baseGraphicsId,
                                                                      const std::vector<Color>& colorList) {
    return build<CUSTOM_GRAPHICS_DEFINITION_EVENT, 0>(graphicsId, baseGraphicsId, colorList);
}

std::unique_ptr<HexEvent> HexEvent::makeGraphicsInvalidEvent(uint64_t graphicsId) {
    return build<GRAPHICS_INVALID_EVENT, 0>(graphicsId);
}

std::unique_ptr<HexEvent> HexEvent::makeGraphicsInfoRequestEvent(uint64_t graphicsId) {
    return build<GRAPHICS_INFO_REQUEST_EVENT, 0>(graphicsId);
}

std::unique_ptr<HexEvent> HexEvent::makeCreatureSpawnedEvent(uint64_t creatureId, uint64_t creatureManagerId) {
    return build<CREATURE_SPAWNED_EVENT, 0>(creatureId, creatureManagerId);
}

std::unique_ptr<HexEvent> HexEvent::makeRenameCreatureRequestEvent(uint64_t creatureId, uint64_t targetId,
                                                                   std::string_view name) {
    return build<RENAME_CREATURE_REQUEST_EVENT, 0>(creatureId, targetId, name);
}

std::unique_ptr<HexEvent> HexEvent::makeTileInvalidEvent(const HexCoord& pos) {
    return build<TILE_INVALID_EVENT, 0>(pos);
}

std::unique_ptr<HexEvent> HexEvent::makeTileInfoRequestEvent(const HexCoord& pos) {
    return build<TILE_INFO_REQUEST_EVENT, 0>(pos);
}

// The value's meaning depends on tileUpdateType; the factory stores both as given and does not
// check that they suit each other.
std::unique_ptr<HexEvent> HexEvent::makeTileUpdateEvent(const HexCoord& pos, TileKinds::TileUpdate tileUpdateType,
                                                        int32_t tileUpdateValue) {
    return build<TILE_UPDATE_EVENT, 0>(pos, tileUpdateType, tileUpdateValue);
}

std::unique_ptr<HexEvent> HexEvent::makeTileInfoEvent(const HexCoord& pos, const ColumnKinds::TileState& tileState) {
    return build<TILE_INFO_EVENT, 0>(pos, tileState);
}

std::unique_ptr<HexEvent> HexEvent::makeTileItemsEvent(const HexCoord& pos, const std::vector<uint64_t>& itemList) {
    return build<TILE_ITEMS_EVENT, 0>(pos, itemList);
}

std::unique_ptr<HexEvent> HexEvent::makeColumnInfoRequestEvent(const HexCoord2d& pos2d) {
    return build<COLUMN_INFO_REQUEST_EVENT, 0>(pos2d);
}

// The column is named by a two-dimensional coordinate, which has its own key and its own array
// size, separate from those of a HexCoord.
std::unique_ptr<HexEvent> HexEvent::makeColumnInfoEvent(const HexCoord2d& pos2d,
                                                        const ColumnKinds::TilesState& columnTilesState) {
    return build<COLUMN_INFO_EVENT, 0>(pos2d, columnTilesState);
}

std::unique_ptr<HexEvent> HexEvent::makeItemInvalidEvent(uint64_t itemId) {
    return build<ITEM_INVALID_EVENT, 0>(itemId);
}

std::unique_ptr<HexEvent> HexEvent::makeItemInfoRequestEvent(uint64_t itemId) {
    return build<ITEM_INFO_REQUEST_EVENT, 0>(itemId);
}

std::unique_ptr<HexEvent> HexEvent::makeItemUpdatePropertyEvent(uint64_t itemId, ItemKinds::Property itemPropertyType) {
    return build<ITEM_UPDATE_PROPERTY_EVENT, 0>(itemId, itemPropertyType);
}

// The first form of the item info: the item's place is a map position. The overload below makes
// the same kind with a container and a slot index, and the records present tell a receiver which
// of them it has.
std::unique_ptr<HexEvent> HexEvent::makeItemInfoEvent(uint64_t itemId, const ItemProperties& itemProperties,
                                                      const HexCoord& pos) {
    return build<ITEM_INFO_EVENT, 0>(itemId, itemProperties, pos);
}

std::unique_ptr<HexEvent> HexEvent::makeItemInfoEvent(uint64_t itemId, const ItemProperties& itemProperties,
                                                      uint64_t containerId, uint32_t containerIndex) {
    // Form 1 selects the row in SECOND_FORMS. With form 0 the four arguments would be compared
    // with the three fields of the position form, and the count check would fail.
    return build<ITEM_INFO_EVENT, 1>(itemId, itemProperties, containerId, containerIndex);
}

std::unique_ptr<HexEvent> HexEvent::makeItemAbilityInfoEvent(uint64_t itemId,
                                                             const std::vector<uint64_t>& abilityList) {
    return build<ITEM_ABILITY_INFO_EVENT, 0>(itemId, abilityList);
}

std::unique_ptr<HexEvent> HexEvent::makeItemPlacedEvent(uint64_t itemId, const HexCoord& pos) {
    return build<ITEM_PLACED_EVENT, 0>(itemId, pos);
}

std::unique_ptr<HexEvent> HexEvent::makeItemRemovedEvent(uint64_t itemId, const HexCoord& pos) {
    return build<ITEM_REMOVED_EVENT, 0>(itemId, pos);
}

std::unique_ptr<HexEvent> HexEvent::makeItemDeletedEvent(uint64_t itemId) {
    return build<ITEM_DELETED_EVENT, 0>(itemId);
}

// pos is where the item is taken from and targetPos where it goes. They are two HexCoord values
// side by side, so callers have to mind the order.
std::unique_ptr<HexEvent> HexEvent::makeItemDragRequestEvent(uint64_t creatureId, uint64_t itemId, const HexCoord& pos,
                                                             const HexCoord& targetPos, HexFace::Face tileFace,
                                                             int32_t amount) {
    return build<ITEM_DRAG_REQUEST_EVENT, 0>(creatureId, itemId, pos, targetPos, tileFace, amount);
}

// Differs from the drag request in its source: a container and an index take the place of the
// position.
std::unique_ptr<HexEvent> HexEvent::makeItemDropRequestEvent(uint64_t creatureId, uint64_t itemId, uint64_t containerId,
                                                             uint32_t containerIndex, const HexCoord& targetPos,
                                                             HexFace::Face tileFace, int32_t amount) {
    return build<ITEM_DROP_REQUEST_EVENT, 0>(creatureId, itemId, containerId, containerIndex, targetPos, tileFace,
                                             amount);
}

std::unique_ptr<HexEvent> HexEvent::makeItemPickRequestEvent(uint64_t creatureId, uint64_t itemId, const HexCoord& pos,
                                                             uint64_t containerTargetId, uint32_t containerTargetIndex,
                                                             int32_t amount) {
    return build<ITEM_PICK_REQUEST_EVENT, 0>(creatureId, itemId, pos, containerTargetId, containerTargetIndex, amount);
}

// Two container and index pairs follow each other, source first. They have the same types, so a
// call with the pairs exchanged compiles and would describe the opposite move.
std::unique_ptr<HexEvent> HexEvent::makeItemSwapRequestEvent(uint64_t creatureId, uint64_t itemId, uint64_t containerId,
                                                             uint32_t containerIndex, uint64_t containerTargetId,
                                                             uint32_t containerTargetIndex, int32_t amount) {
    return build<ITEM_SWAP_REQUEST_EVENT, 0>(creatureId, itemId, containerId, containerIndex, containerTargetId,
                                             containerTargetIndex, amount);
}

// The old size goes before the new one, here and in the container variant below. The event holds
// both values, so a receiver can work out the change without a record of its own.
std::unique_ptr<HexEvent> HexEvent::makeItemStackUpdateOnTerrainEvent(uint64_t itemId, const HexCoord& pos,
                                                                      int32_t oldStackSize, int32_t stackSize) {
    return build<ITEM_STACK_UPDATE_ON_TERRAIN_EVENT, 0>(itemId, pos, oldStackSize, stackSize);
}

std::unique_ptr<HexEvent> HexEvent::makeItemStackUpdateOnContainerEvent(uint64_t itemId, uint64_t containerId,
                                                                        int32_t oldStackSize, int32_t stackSize) {
    return build<ITEM_STACK_UPDATE_ON_CONTAINER_EVENT, 0>(itemId, containerId, oldStackSize, stackSize);
}

// The id of the stack that was split comes first, that of the other item second.
std::unique_ptr<HexEvent> HexEvent::makeItemStackSplitEvent(uint64_t oldItemId, uint64_t itemId) {
    return build<ITEM_STACK_SPLIT_EVENT, 0>(oldItemId, itemId);
}

std::unique_ptr<HexEvent> HexEvent::makeItemUseRequestEvent(uint64_t itemId, uint64_t creatureId) {
    return build<ITEM_USE_REQUEST_EVENT, 0>(itemId, creatureId);
}

std::unique_ptr<HexEvent> HexEvent::makeTileUseRequestEvent(const HexCoord& pos, HexFace::Face tileFace,
                                                            uint64_t creatureId) {
    return build<TILE_USE_REQUEST_EVENT, 0>(pos, tileFace, creatureId);
}

// Callers give the item first, but the row wants the creature first, so the arguments are
// exchanged. makeItemUseRequestEvent has the same parameters and passes them on unexchanged, so
// the one cannot serve as a pattern for the other.
std::unique_ptr<HexEvent> HexEvent::makeOpenContainerRequestEvent(uint64_t itemId, uint64_t creatureId) {
    return build<OPEN_CONTAINER_REQUEST_EVENT, 0>(creatureId, itemId);
}

std::unique_ptr<HexEvent> HexEvent::makeOpenContainerEvent(uint64_t containerId, uint64_t creatureId, uint64_t itemId) {
    return build<OPEN_CONTAINER_EVENT, 0>(containerId, creatureId, itemId);
}

std::unique_ptr<HexEvent> HexEvent::makeConsumeItemFromAbilityRequestEvent(uint64_t abilityId,
                                                                           uint64_t containerTargetId) {
    return build<CONSUME_ITEM_FROM_ABILITY_REQUEST_EVENT, 0>(abilityId, containerTargetId);
}

std::unique_ptr<HexEvent> HexEvent::makeRemoveItemRequestEvent(uint64_t itemId) {
    return build<REMOVE_ITEM_REQUEST_EVENT, 0>(itemId);
}

// The name of the kind and that of the factory order their words differently; the link between
// them is the template argument of build alone.
std::unique_ptr<HexEvent> HexEvent::makeItemForceMoveToContainerRequestEvent(uint64_t itemId,
                                                                             uint64_t containerTargetId,
                                                                             uint32_t containerTargetIndex,
                                                                             int32_t amount) {
    return build<FORCE_ITEM_MOVE_TO_CONTAINER_REQUEST_EVENT, 0>(itemId, containerTargetId, containerTargetIndex,
                                                                amount);
}

std::unique_ptr<HexEvent> HexEvent::makeItemForceMoveToPosRequestEvent(uint64_t itemId, const HexCoord& targetPos,
                                                                       HexCoord2d::HexDirection direction,
                                                                       int32_t amount) {
    return build<FORCE_ITEM_MOVE_TO_POS_REQUEST_EVENT, 0>(itemId, targetPos, direction, amount);
}

std::unique_ptr<HexEvent> HexEvent::makeContainerInvalidEvent(uint64_t containerId) {
    return build<CONTAINER_INVALID_EVENT, 0>(containerId);
}

std::unique_ptr<HexEvent> HexEvent::makeContainerInfoRequestEvent(uint64_t containerId) {
    return build<CONTAINER_INFO_REQUEST_EVENT, 0>(containerId);
}

// Two lists of different item types: the slots are 64-bit ids, the slot types are an enum list
// with an item size of its own. Exchanging them fails the field check unless the item sizes happen
// to agree.
std::unique_ptr<HexEvent>
HexEvent::makeContainerInfoEvent(uint64_t containerId, const std::vector<uint64_t>& containerSlots,
                                 const std::vector<ContainerKinds::ContainerSlotType>& containerSlotsTypes) {
    return build<CONTAINER_INFO_EVENT, 0>(containerId, containerSlots, containerSlotsTypes);
}

std::unique_ptr<HexEvent> HexEvent::makeContainerDeletedEvent(uint64_t containerId) {
    return build<CONTAINER_DELETED_EVENT, 0>(containerId);
}

// Carries the old and the new item id next to each other, the old one first, so that a receiver
// can see what the slot held before.
std::unique_ptr<HexEvent> HexEvent::makeInventoryUpdateEvent(uint64_t creatureId, uint64_t oldItemId, uint64_t itemId,
                                                             uint64_t containerId, uint32_t containerIndex,
                                                             const HexCoord& pos) {
    return build<INVENTORY_UPDATE_EVENT, 0>(creatureId, oldItemId, itemId, containerId, containerIndex, pos);
}

// The same idea as the inventory update without the creature, but the slot comes before the item
// ids here, so the two argument lists cannot be copied from one another.
std::unique_ptr<HexEvent> HexEvent::makeContainerUpdateEvent(uint64_t containerId, uint32_t containerIndex,
                                                             uint64_t oldItemId, uint64_t itemId, const HexCoord& pos) {
    return build<CONTAINER_UPDATE_EVENT, 0>(containerId, containerIndex, oldItemId, itemId, pos);
}

std::unique_ptr<HexEvent> HexEvent::makePlantPlantedEvent(const HexCoord& pos, uint64_t plantTileId) {
    return build<PLANT_PLANTED_EVENT, 0>(pos, plantTileId);
}

std::unique_ptr<HexEvent> HexEvent::makePlantGrownEvent(const HexCoord& pos, uint64_t plantTileId) {
    return build<PLANT_GROWN_EVENT, 0>(pos, plantTileId);
}

std::unique_ptr<HexEvent> HexEvent::makeTileLootedEvent(const HexCoord& pos, uint64_t tileTypeId) {
    return build<TILE_LOOTED_EVENT, 0>(pos, tileTypeId);
}

std::unique_ptr<HexEvent> HexEvent::makeItemTargetSetEvent(uint64_t creatureId, uint64_t targetNameId,
                                                           uint64_t itemId) {
    return build<ITEM_TARGET_SET_EVENT, 0>(creatureId, targetNameId, itemId);
}

std::unique_ptr<HexEvent> HexEvent::makeCreatureTargetSetEvent(uint64_t creatureId, uint64_t targetNameId,
                                                               uint64_t targetId) {
    return build<CREATURE_TARGET_SET_EVENT, 0>(creatureId, targetNameId, targetId);
}

// This factory and the next two take the same pair of ids and produce the same 29-byte layout;
// what separates a request, its result and an attack is the kind number in the TYPE record.
std::unique_ptr<HexEvent> HexEvent::makeTargetRequestEvent(uint64_t creatureId, uint64_t targetId) {
    return build<TARGET_REQUEST_EVENT, 0>(creatureId, targetId);
}

std::unique_ptr<HexEvent> HexEvent::makeTargetSetEvent(uint64_t creatureId, uint64_t targetId) {
    return build<TARGET_SET_EVENT, 0>(creatureId, targetId);
}

std::unique_ptr<HexEvent> HexEvent::makeAttackRequestEvent(uint64_t creatureId, uint64_t targetId) {
    return build<ATTACK_REQUEST_EVENT, 0>(creatureId, targetId);
}

// Thirteen fields, with long runs of equal types. The damage, range and projectile delay are all
// int32_t, and the effect and track ids both uint64_t, so a new argument has to be put at the
// position of its field in the row.
std::unique_ptr<HexEvent>
HexEvent::makeCustomAttackRequestEvent(uint64_t creatureId, uint64_t targetId, uint64_t attackStartId,
                                       int32_t attackDamage, int32_t attackRange, int32_t attackProjectileDelay,
                                       CombatKinds::AttackType attackType, CombatKinds::DiceType diceType,
                                       CombatKinds::AttackSource attackSource, int32_t attackBounceCount,
                                       uint64_t effectId, uint64_t trackId, uint32_t hitDelay) {
    return build<CUSTOM_ATTACK_REQUEST_EVENT, 0>(creatureId, targetId, attackStartId, attackDamage, attackRange,
                                                 attackProjectileDelay, attackType, diceType, attackSource,
                                                 attackBounceCount, effectId, trackId, hitDelay);
}

std::unique_ptr<HexEvent> HexEvent::makeDirectDamageRequestEvent(uint64_t creatureId, uint64_t targetId,
                                                                 int32_t attackDamage, CombatKinds::DiceType diceType,
                                                                 CombatKinds::AttackSource attackSource,
                                                                 bool causesBlood) {
    return build<DIRECT_DAMAGE_REQUEST_EVENT, 0>(creatureId, targetId, attackDamage, diceType, attackSource,
                                                 causesBlood);
}

std::unique_ptr<HexEvent>
HexEvent::makeAttackStartEvent(uint64_t creatureId, uint64_t targetId, uint64_t attackStartId, int32_t attackDamage,
                               int32_t attackRange, int32_t attackProjectileDelay, CombatKinds::AttackType attackType,
                               CombatKinds::DiceType diceType, CombatKinds::AttackSource attackSource,
                               int32_t attackBounceCount, uint64_t effectId, uint64_t trackId, uint32_t startTick,
                               uint32_t endTick, uint32_t hitDelay) {
    // The fields are those of the custom attack request in the same order, with the start and end
    // ticks put in before the hit delay. The last three arguments are thus all uint32_t, and the
    // delay must stay behind the ticks.
    return build<ATTACK_START_EVENT, 0>(creatureId, targetId, attackStartId, attackDamage, attackRange,
                                        attackProjectileDelay, attackType, diceType, attackSource, attackBounceCount,
                                        effectId, trackId, startTick, endTick, hitDelay);
}

// The track id stands third and the damage sixth. In makeDamageEvent the damage stands third and
// the track id fourth, so the two rows are not in step although they share most of their values.
std::unique_ptr<HexEvent> HexEvent::makeDefenseEvent(uint64_t creatureId, uint64_t targetId, uint64_t trackId,
                                                     CombatKinds::DiceType diceType,
                                                     CombatKinds::AttackSource attackSource, int32_t attackDamage,
                                                     int32_t defenseRoll) {
    return build<DEFENSE_EVENT, 0>(creatureId, targetId, trackId, diceType, attackSource, attackDamage, defenseRoll);
}

std::unique_ptr<HexEvent> HexEvent::makeAttackUnreachableEvent(uint64_t trackId) {
    return build<ATTACK_UNREACHABLE_EVENT, 0>(trackId);
}

std::unique_ptr<HexEvent> HexEvent::makeDeathEvent(uint64_t creatureId) { return build<DEATH_EVENT, 0>(creatureId); }

std::unique_ptr<HexEvent> HexEvent::makeDamageEvent(uint64_t creatureId, uint64_t targetId, int32_t damageValue,
                                                    uint64_t trackId, CombatKinds::DiceType diceType,
                                                    CombatKinds::AttackSource attackSource, bool causesBlood) {
    return build<DAMAGE_EVENT, 0>(creatureId, targetId, damageValue, trackId, diceType, attackSource, causesBlood);
}

// An id and a 4-byte number: 7 + 11 + 7 = 25 bytes, composed whole.
std::unique_ptr<HexEvent> HexEvent::makeStaminaUseEvent(uint64_t creatureId, int32_t staminaValue) {
    return build<STAMINA_USE_EVENT, 0>(creatureId, staminaValue);
}

std::unique_ptr<HexEvent> HexEvent::makeManaUseEvent(uint64_t creatureId, ManaColor manaColor, int32_t manaValue) {
    return build<MANA_USE_EVENT, 0>(creatureId, manaColor, manaValue);
}

std::unique_ptr<HexEvent> HexEvent::makeExperienceRewardEvent(uint64_t creatureId, int32_t experience) {
    return build<REWARD_EXPERIENCE_EVENT, 0>(creatureId, experience);
}

std::unique_ptr<HexEvent> HexEvent::makeAbilityInvalidEvent(uint64_t abilityId) {
    return build<ABILITY_INVALID_EVENT, 0>(abilityId);
}

std::unique_ptr<HexEvent> HexEvent::makeAbilityInfoRequestEvent(uint64_t abilityId) {
    return build<ABILITY_INFO_REQUEST_EVENT, 0>(abilityId);
}

// The full version with twelve fields. The shorter overload ends here as well, so this is the one
// place where the event's argument order is kept.
std::unique_ptr<HexEvent> HexEvent::makeAbilityInfoEvent(uint64_t abilityId, uint64_t abilityTypeId,
                                                         AbilityKinds::TargetType abilityTargetType,
                                                         AbilityKinds::DelayGroup abilityDelayType, int32_t staminaCost,
                                                         const ManaCosts& manaCosts, uint32_t cooldown, uint64_t iconId,
                                                         uint64_t listId, bool usableFromInventory,
                                                         CombatKinds::DiceType diceType, int32_t diceMultiplier) {
    return build<ABILITY_INFO_EVENT, 0>(abilityId, abilityTypeId, abilityTargetType, abilityDelayType, staminaCost,
                                        manaCosts, cooldown, iconId, listId, usableFromInventory, diceType,
                                        diceMultiplier);
}

std::unique_ptr<HexEvent> HexEvent::makeAbilityInfoEvent(uint64_t abilityId, uint64_t abilityTypeId,
                                                         AbilityKinds::TargetType abilityTargetType,
                                                         AbilityKinds::DelayGroup abilityDelayType, int32_t staminaCost,
                                                         const ManaCosts& manaCosts, uint32_t cooldown, uint64_t iconId,
                                                         uint64_t listId) {
    // Fills in the three missing values, not usable from the inventory, no dice and a multiplier
    // of 1, and calls the full version. The event therefore has the same twelve field records
    // either way, and a receiver cannot tell which overload was used. This is why no second form
    // is needed for it.
    return makeAbilityInfoEvent(abilityId, abilityTypeId, abilityTargetType, abilityDelayType, staminaCost, manaCosts,
                                cooldown, iconId, listId, false, CombatKinds::NO_DICE, 1);
}

std::unique_ptr<HexEvent> HexEvent::makeAbilityUpdateEvent(uint64_t creatureId, uint64_t abilityId) {
    return build<ABILITY_UPDATE_EVENT, 0>(creatureId, abilityId);
}

std::unique_ptr<HexEvent> HexEvent::makeAbilityItemAddEvent(uint64_t itemId, uint64_t abilityId) {
    return build<ABILITY_ITEM_ADD_EVENT, 0>(itemId, abilityId);
}

std::unique_ptr<HexEvent> HexEvent::makeAbilityUseRequestEvent(uint64_t creatureId, uint64_t abilityId,
                                                               const HexCoord& targetPos, HexFace::Face tileFace,
                                                               uint64_t targetId) {
    // The row has the target position before the ability id, while the parameters have them the
    // other way round. The self-use request below keeps the row's order for the same fields,
    // without the creature in front.
    return build<ABILITY_USE_REQUEST_EVENT, 0>(creatureId, targetPos, abilityId, tileFace, targetId);
}

std::unique_ptr<HexEvent> HexEvent::makeAbilitySelfUseRequestEvent(uint64_t abilityId, const HexCoord& targetPos,
                                                                   HexFace::Face tileFace, uint64_t targetId) {
    return build<ABILITY_SELF_USE_REQUEST_EVENT, 0>(targetPos, abilityId, tileFace, targetId);
}

// With two ids and a tick the event has 7 + 22 + 7 = 36 bytes, so its fields are appended.
std::unique_ptr<HexEvent> HexEvent::makeAbilityUseEvent(uint64_t creatureId, uint64_t abilityId, uint32_t tick) {
    return build<ABILITY_USE_EVENT, 0>(creatureId, abilityId, tick);
}

std::unique_ptr<HexEvent> HexEvent::makeAbilityStateEvent(uint64_t abilityId, int32_t abilityState) {
    return build<ABILITY_STATE_EVENT, 0>(abilityId, abilityState);
}

// The short form, for an effect between two places. It is also the first step of the overload
// below, so a change to its row changes both.
std::unique_ptr<HexEvent> HexEvent::makeVisualEffectProjectileEvent(const HexCoord& pos, const HexCoord& targetPos,
                                                                    uint32_t startTick, uint32_t endTick,
                                                                    uint64_t effectId) {
    return build<VISUAL_EFFECT_PROJECTILE_EVENT, 0>(pos, targetPos, startTick, endTick, effectId);
}

std::unique_ptr<HexEvent> HexEvent::makeVisualEffectProjectileEvent(uint64_t creatureId, uint64_t targetId,
                                                                    const HexCoord& pos, const HexCoord& targetPos,
                                                                    uint32_t startTick, uint32_t endTick,
                                                                    uint64_t effectId) {
    // The long form is the short one with the creatures at both ends appended.
    std::unique_ptr<HexEvent> event = makeVisualEffectProjectileEvent(pos, targetPos, startTick, endTick, effectId);
    // These two additions do not go through build, so its checks of field count and value size do
    // not cover them, and the catalogue row of the short form does not list them. The new records
    // come after the five fields, creature first, and that order is part of what is sent.
    event->addValue(CREATURE_ID, creatureId);
    event->addValue(TARGET_ID, targetId);
    return event;
}

// A second form of this kind adds a text. This one is appended field by field too: TYPE and the
// two ids take 29 bytes, which leaves 3, no more than the header of the position.
std::unique_ptr<HexEvent> HexEvent::makeTriggerEffectEvent(const HexCoord& pos, uint64_t creatureId,
                                                           uint64_t effectId) {
    return build<TRIGGER_EFFECT_EVENT, 0>(pos, creatureId, effectId);
}

std::unique_ptr<HexEvent> HexEvent::makeTriggerEffectEvent(const HexCoord& pos, uint64_t creatureId, uint64_t effectId,
                                                           std::string_view text) {
    // The first three arguments repeat the order of form 0 and the text is last. The row comes
    // from SECOND_FORMS, so a change to the common fields has to be made in both rows.
    return build<TRIGGER_EFFECT_EVENT, 1>(pos, creatureId, effectId, text);
}

std::unique_ptr<HexEvent> HexEvent::makeExperienceStatScoreEvent(uint64_t creatureId,
                                                                 const ExperienceStatScores& experienceStatScores) {
    return build<EXPERIENCE_STAT_SCORE_EVENT, 0>(creatureId, experienceStatScores);
}

// Three ids need 7 + 33 = 40 bytes, so the event goes the appending way like the other events with
// three ids.
std::unique_ptr<HexEvent> HexEvent::makeUnlinkedAbilityEvent(uint64_t abilityId, uint64_t abilityTypeId,
                                                             uint64_t itemId) {
    return build<UNLINKED_ABILITY_EVENT, 0>(abilityId, abilityTypeId, itemId);
}

std::unique_ptr<HexEvent> HexEvent::makeActiveWeaponRequestEvent(uint64_t creatureId, int32_t slotNum) {
    return build<ACTIVE_WEAPON_REQUEST_EVENT, 0>(creatureId, slotNum);
}

std::unique_ptr<HexEvent> HexEvent::makeAttackStatRequestEvent(uint64_t attackStatId) {
    return build<ATTACK_STAT_REQUEST_EVENT, 0>(attackStatId);
}

std::unique_ptr<HexEvent> HexEvent::makeAttackStatEvent(uint64_t attackStatId, std::string_view diceRollString) {
    return build<ATTACK_STAT_EVENT, 0>(attackStatId, diceRollString);
}

std::unique_ptr<HexEvent> HexEvent::makeDiceBonusInvalidEvent(uint64_t diceBonusId) {
    return build<DICE_BONUS_INVALID_EVENT, 0>(diceBonusId);
}

std::unique_ptr<HexEvent> HexEvent::makeDiceBonusInfoRequestEvent(uint64_t diceBonusId) {
    return build<DICE_BONUS_INFO_REQUEST_EVENT, 0>(diceBonusId);
}

// Two texts in a row: the dice roll first, the conditions second. Both fit either key, so the
// order is up to the caller.
std::unique_ptr<HexEvent> HexEvent::makeDiceBonusInfoEvent(uint64_t diceBonusId, std::string_view diceRollString,
                                                           std::string_view diceBonusConditions) {
    return build<DICE_BONUS_INFO_EVENT, 0>(diceBonusId, diceRollString, diceBonusConditions);
}

std::unique_ptr<HexEvent> HexEvent::makeDiceUseEvent(uint64_t creatureId, CombatKinds::DiceType diceType) {
    return build<DICE_USE_EVENT, 0>(creatureId, diceType);
}

std::unique_ptr<HexEvent> HexEvent::makeStringInvalidEvent(uint64_t stringId) {
    return build<STRING_INVALID_EVENT, 0>(stringId);
}

std::unique_ptr<HexEvent> HexEvent::makeStringInfoRequestEvent(uint64_t stringId) {
    return build<STRING_INFO_REQUEST_EVENT, 0>(stringId);
}

std::unique_ptr<HexEvent> HexEvent::makeStringInfoEvent(uint64_t stringId, std::string_view text) {
    return build<STRING_INFO_EVENT, 0>(stringId, text);
}

std::unique_ptr<HexEvent> HexEvent::makeCityAssignedEvent(uint64_t creatureId, uint64_t cityId) {
    return build<CITY_ASSIGNED_EVENT, 0>(creatureId, cityId);
}

std::unique_ptr<HexEvent> HexEvent::makeRoomAssignedEvent(uint64_t creatureId, uint64_t cityId, uint64_t roomId) {
    return build<ROOM_ASSIGNED_EVENT, 0>(creatureId, cityId, roomId);
}

std::unique_ptr<HexEvent> HexEvent::makeCityCreatedEvent(uint64_t cityId) {
    return build<CITY_CREATED_EVENT, 0>(cityId);
}

// The item, its type and the city are three 64-bit ids in a row, followed by the position. The
// removal event below takes them in the same order, so code that handles both can treat them
// alike.
std::unique_ptr<HexEvent> HexEvent::makeItemPlacedOnCityEvent(uint64_t itemId, uint64_t itemTypeId, uint64_t cityId,
                                                              const HexCoord& pos) {
    return build<ITEM_PLACED_ON_CITY_EVENT, 0>(itemId, itemTypeId, cityId, pos);
}

std::unique_ptr<HexEvent> HexEvent::makeItemRemovedFromCityEvent(uint64_t itemId, uint64_t itemTypeId, uint64_t cityId,
                                                                 const HexCoord& pos) {
    return build<ITEM_REMOVED_FROM_CITY_EVENT, 0>(itemId, itemTypeId, cityId, pos);
}

std::unique_ptr<HexEvent> HexEvent::makeTaskCreatedEvent(uint64_t taskId) {
    return build<TASK_CREATED_EVENT, 0>(taskId);
}

std::unique_ptr<HexEvent> HexEvent::makeTaskAssignedEvent(uint64_t taskId, uint64_t creatureId, uint64_t cityId) {
    return build<TASK_ASSIGNED_EVENT, 0>(taskId, creatureId, cityId);
}

std::unique_ptr<HexEvent> HexEvent::makeTaskStartedEvent(uint64_t taskId, uint64_t creatureId) {
    return build<TASK_STARTED_EVENT, 0>(taskId, creatureId);
}

// The same ids as makeTaskAssignedEvent in the same order, with the result added. The start event
// leaves out the city, which at 29 bytes keeps it within the composed way.
std::unique_ptr<HexEvent> HexEvent::makeTaskFinishedEvent(uint64_t taskId, uint64_t creatureId, uint64_t cityId,
                                                          TaskKinds::TaskResult taskResult) {
    return build<TASK_FINISHED_EVENT, 0>(taskId, creatureId, cityId, taskResult);
}

std::unique_ptr<HexEvent> HexEvent::makeTaskErasedEvent(uint64_t taskId) { return build<TASK_ERASED_EVENT, 0>(taskId); }

std::unique_ptr<HexEvent> HexEvent::makeTaskAbortRequestEvent(uint64_t taskId) {
    return build<TASK_ABORT_REQUEST_EVENT, 0>(taskId);
}

std::unique_ptr<HexEvent> HexEvent::makeCityStockUpdateEvent(uint64_t cityId, uint64_t itemTypeId, int32_t count) {
    return build<CITY_STOCK_UPDATE_EVENT, 0>(cityId, itemTypeId, count);
}

// Here the city comes first and the creature last, while other events that name a creature and a
// city begin with the creature. Since the three ids have one type, only the position decides which
// is which.
std::unique_ptr<HexEvent> HexEvent::makeCityItemStolenEvent(uint64_t cityId, uint64_t itemId, uint64_t creatureId) {
    return build<CITY_ITEM_STOLEN_EVENT, 0>(cityId, itemId, creatureId);
}

std::unique_ptr<HexEvent> HexEvent::makeJobAssignedEvent(uint64_t creatureId, uint64_t jobId) {
    return build<JOB_ASSIGNED_EVENT, 0>(creatureId, jobId);
}

// Differs from the craft request below only in its kind and its fourth id: this one names the list
// of crafts on offer, the request a single craft.
std::unique_ptr<HexEvent> HexEvent::makeOpenCraftingEvent(uint64_t creatureId, uint64_t itemId, uint64_t abilityId,
                                                          uint64_t craftListId) {
    return build<OPEN_CRAFTING_EVENT, 0>(creatureId, itemId, abilityId, craftListId);
}

std::unique_ptr<HexEvent> HexEvent::makeCraftRequestEvent(uint64_t creatureId, uint64_t itemId, uint64_t abilityId,
                                                          uint64_t craftId) {
    return build<CRAFT_REQUEST_EVENT, 0>(creatureId, itemId, abilityId, craftId);
}

std::unique_ptr<HexEvent> HexEvent::makeChatMessageRequestEvent(uint64_t creatureId, std::string_view text) {
    return build<CHAT_MESSAGE_REQUEST_EVENT, 0>(creatureId, text);
}

// The text comes before the name, and both are string views, so a caller who gives the name first
// gets no error and a message with the two exchanged.
std::unique_ptr<HexEvent> HexEvent::makeChatMessageEvent(uint64_t creatureId, std::string_view text,
                                                         std::string_view name) {
    return build<CHAT_MESSAGE_EVENT, 0>(creatureId, text, name);
}

// The colour is sent as three fields of one byte each and not as a Color. With its header each
// takes 4 bytes, so the colour needs 12 in all. The text among the fields sends the event the
// appending way in any case.
std::unique_ptr<HexEvent> HexEvent::makeInfoMessageEvent(uint64_t creatureId, std::string_view text, uint8_t colorR,
                                                         uint8_t colorG, uint8_t colorB) {
    return build<INFO_MESSAGE_EVENT, 0>(creatureId, text, colorR, colorG, colorB);
}
