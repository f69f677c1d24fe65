// The event record: every change of state in the system travels as one HexEvent,
// a small self-describing list of typed fields, each named by a DataType key.
// The first field is always TYPE, the event's kind. Events are built by the
// make...Event factories, owned through unique pointers, read by subscribers
// through getValue and turned into packets by HexEventSerializer. The record
// bytes are the wire bytes, so the key and kind numbers below are part of the
// network protocol and must never be renumbered.
//
// Storage: a packed sequence of records (key byte, 2-byte little-endian value
// length, value bytes). The records of the commonest events (up to 32 bytes)
// live inside the object; larger ones move to a pooled block of 176 bytes, and
// an event whose records pass 176 bytes moves them to a growable heap buffer
// for good. Event objects come from a pool of their own (EventBlockPool).
// An event that a factory composed whole inside the object keeps a mark of it
// until one of its records changes; a look-up in such an event takes the key's
// place from a table of its kind instead of walking the records.
// The object holds no virtual table, no aligned pointer member and no size of
// its record area (the address and size of an outside area are kept in the
// inline bytes, a flag tells which area holds the records), so it takes 36
// bytes: a million queued events cost less than twice their plain-struct twins.
#pragma once

#include <array>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "HexVersionNumber.h"
#include "events/EventBlockPool.h"

#include "geometry/HexCoord.h"
#include "geometry/HexFace.h"
#include "graphics/Color.h"
#include "kinds/AbilityKinds.h"
#include "kinds/ColumnKinds.h"
#include "kinds/CombatKinds.h"
#include "kinds/ContainerKinds.h"
#include "kinds/CreatureKinds.h"
#include "kinds/InputKinds.h"
#include "kinds/ItemKinds.h"
#include "kinds/ManaColor.h"
#include "kinds/TaskKinds.h"
#include "kinds/TileKinds.h"

class HexEvent final {
public:
    // The kind of an event, stored in its TYPE field (4 bytes).
    enum EventType : uint32_t {
        NO_EVENT = 0,
        VERSION_CHECK_REQUEST_EVENT = 1,
        VERSION_CHECK_EVENT = 2,
        TICK_EVENT = 3,
        TICK_REQUEST_EVENT = 4,
        TERRAIN_SIZE_EVENT = 5,
        TERRAIN_SIZE_REQUEST_EVENT = 6,
        HEX_KEY_EVENT = 7,
        HEX_CHAR_EVENT = 8,
        MOUSE_MOVE_EVENT = 9,
        MOUSE_BUTTON_EVENT = 10,
        MOUSE_SCROLL_EVENT = 11,
        MOUSE_WORLD_MOVE_EVENT = 12,
        MOUSE_INVENTORY_SLOT_EVENT = 13,
        CURSOR_UPDATE_EVENT = 14,
        CURSOR_CUSTOM_UPDATE_EVENT = 15,
        SCREEN_WORLD_POS_EVENT = 16,
        ABILITY_SELECTED_SLOT_EVENT = 17,
        ABILITY_SLOT_EDIT_REQUEST_EVENT = 18,
        ABILITY_SLOT_SET_ITEM_REQUEST_EVENT = 19,
        TERRAIN_CREATURE_SELECTED_EVENT = 20,
        MENU_CREATURE_SELECTED_EVENT = 21,
        CREATURE_SELECTED_EVENT = 22,
        ITEM_SELECTED_EVENT = 23,
        SELECTED_CREATURE_INFO_EVENT = 24,
        ROTATE_CAMERA_EVENT = 25,
        SET_CAMERA_MODE_EVENT = 26,
        MINI_MAP_POS_EVENT = 27,
        MOUSE_OVER_MENU_EVENT = 28,
        CREATURE_MOVE_REQUEST_EVENT = 29,
        CREATURE_MOVE_SPECIAL_REQUEST_EVENT = 30,
        CREATURE_PHASE_MOVE_REQUEST_EVENT = 31,
        CREATURE_LADDER_MOVE_REQUEST_EVENT = 32,
        CREATURE_MOVE_BLOCKED_EVENT = 33,
        CREATURE_ROTATE_REQUEST_EVENT = 34,
        CREATURE_STOP_REQUEST_EVENT = 35,
        CREATURE_START_MOVE_EVENT = 36,
        CREATURE_UPDATE_POS_EVENT = 37,
        CREATURE_END_MOVE_EVENT = 38,
        CREATURE_PATH_MOVE_REQUEST = 39,
        CREATURE_ENTER_PROXIMITY_EVENT = 40,
        CREATURE_LEFT_PROXIMITY_EVENT = 41,
        ITEM_ENTER_PROXIMITY_EVENT = 42,
        ITEM_LEFT_PROXIMITY_EVENT = 43,
        POS_ENTER_PROXIMITY_EVENT = 44,
        POS_LEFT_PROXIMITY_EVENT = 45,
        TILE_ENTER_PROXIMITY_EVENT = 46,
        TILE_LEFT_PROXIMITY_EVENT = 47,
        CREATURE_INVALID_EVENT = 48,
        CREATURE_INFO_REQUEST_EVENT = 49,
        CREATURE_UPDATE_PROPERTY_EVENT = 50,
        CREATURE_PROPERTY_CONSTRAINT_EVENT = 51,
        CREATURE_INFO_EVENT = 52,
        CREATURE_ABILITY_INFO_EVENT = 53,
        CREATURE_CREATED_EVENT = 54,
        CREATURE_REMOVED_EVENT = 55,
        CREATURE_DESTROYED_EVENT = 56,
        MAIN_CREATURE_CREATED_EVENT = 57,
        CREATURE_OUT_OF_RANGE_EVENT = 58,
        PROFILE_SETUP_REQUEST_EVENT = 59,
        CREATURE_SETUP_REQUEST_EVENT = 60,
        CREATURE_CONTROL_REQUEST_EVENT = 61,
        CREATURE_CONTROL_EVENT = 62,
        DISCONNECT_REQUEST_EVENT = 63,
        DISCONNECT_EVENT = 64,
        WORLD_INFO_REQUEST_EVENT = 65,
        WORLD_INFO_EVENT = 66,
        CREATURE_BRAIN_START_REQUEST_EVENT = 67,
        CREATURE_BRAIN_STOP_REQUEST_EVENT = 68,
        TILE_INVALID_EVENT = 69,
        TILE_INFO_REQUEST_EVENT = 70,
        TILE_UPDATE_EVENT = 71,
        TILE_INFO_EVENT = 72,
        TILE_ITEMS_EVENT = 73,
        COLUMN_INFO_REQUEST_EVENT = 74,
        COLUMN_INFO_EVENT = 75,
        ITEM_INVALID_EVENT = 76,
        ITEM_INFO_REQUEST_EVENT = 77,
        ITEM_UPDATE_PROPERTY_EVENT = 78,
        ITEM_INFO_EVENT = 79,
        ITEM_ABILITY_INFO_EVENT = 80,
        ITEM_PLACED_EVENT = 81,
        ITEM_REMOVED_EVENT = 82,
        ITEM_DELETED_EVENT = 83,
        ITEM_DRAG_REQUEST_EVENT = 84,
        ITEM_DROP_REQUEST_EVENT = 85,
        ITEM_PICK_REQUEST_EVENT = 86,
        ITEM_SWAP_REQUEST_EVENT = 87,
        ITEM_STACK_UPDATE_ON_TERRAIN_EVENT = 88,
        ITEM_STACK_UPDATE_ON_CONTAINER_EVENT = 89,
        ITEM_STACK_SPLIT_EVENT = 90,
        ITEM_USE_REQUEST_EVENT = 91,
        TILE_USE_REQUEST_EVENT = 92,
        OPEN_CONTAINER_REQUEST_EVENT = 93,
        OPEN_CONTAINER_EVENT = 94,
        CONSUME_ITEM_FROM_ABILITY_REQUEST_EVENT = 95,
        REMOVE_ITEM_REQUEST_EVENT = 96,
        FORCE_ITEM_MOVE_TO_CONTAINER_REQUEST_EVENT = 97,
        FORCE_ITEM_MOVE_TO_POS_REQUEST_EVENT = 98,
        ITEM_TARGET_SET_EVENT = 99,
        CREATURE_TARGET_SET_EVENT = 100,
        CONTAINER_INVALID_EVENT = 101,
        CONTAINER_INFO_REQUEST_EVENT = 102,
        CONTAINER_INFO_EVENT = 103,
        CONTAINER_DELETED_EVENT = 104,
        INVENTORY_UPDATE_EVENT = 105,
        CONTAINER_UPDATE_EVENT = 106,
        TARGET_REQUEST_EVENT = 107,
        TARGET_SET_EVENT = 108,
        CREATURE_MASTER_CHANGED_EVENT = 109,
        ATTACK_REQUEST_EVENT = 110,
        CUSTOM_ATTACK_REQUEST_EVENT = 111,
        DIRECT_DAMAGE_REQUEST_EVENT = 112,
        ATTACK_START_EVENT = 113,
        DEFENSE_EVENT = 114,
        ATTACK_UNREACHABLE_EVENT = 115,
        DEATH_EVENT = 116,
        DAMAGE_EVENT = 117,
        STAMINA_USE_EVENT = 118,
        MANA_USE_EVENT = 119,
        REWARD_EXPERIENCE_EVENT = 120,
        ABILITY_INVALID_EVENT = 121,
        ABILITY_INFO_REQUEST_EVENT = 122,
        ABILITY_INFO_EVENT = 123,
        ABILITY_UPDATE_EVENT = 124,
        ABILITY_ITEM_ADD_EVENT = 125,
        ABILITY_USE_REQUEST_EVENT = 126,
        ABILITY_SELF_USE_REQUEST_EVENT = 127,
        ABILITY_USE_EVENT = 128,
        ABILITY_STATE_EVENT = 129,
        STAT_EFFECT_UPDATE_EVENT = 130,
        CREATURE_HUNGER_EVENT = 131,
        VISUAL_EFFECT_PROJECTILE_EVENT = 132,
        TRIGGER_EFFECT_EVENT = 133,
        EXPERIENCE_STAT_SCORE_EVENT = 134,
        PATH_FOUND_EVENT = 135,
        PATH_TO_ITEM_NOT_FOUND_EVENT = 136,
        PATH_TO_LOCATION_NOT_FOUND_EVENT = 137,
        STRING_INVALID_EVENT = 138,
        STRING_INFO_REQUEST_EVENT = 139,
        STRING_INFO_EVENT = 140,
        NEW_CLIENT_CONNECTION_EVENT = 141,
        CITY_ASSIGNED_EVENT = 142,
        ROOM_ASSIGNED_EVENT = 143,
        CITY_CREATED_EVENT = 144,
        ITEM_PLACED_ON_CITY_EVENT = 145,
        ITEM_REMOVED_FROM_CITY_EVENT = 146,
        PLANT_PLANTED_EVENT = 147,
        PLANT_GROWN_EVENT = 148,
        TILE_LOOTED_EVENT = 149,
        TASK_CREATED_EVENT = 150,
        TASK_ASSIGNED_EVENT = 151,
        TASK_STARTED_EVENT = 152,
        TASK_FINISHED_EVENT = 153,
        TASK_ERASED_EVENT = 154,
        TASK_ABORT_REQUEST_EVENT = 155,
        CITY_STOCK_UPDATE_EVENT = 156,
        CITY_ITEM_STOLEN_EVENT = 157,
        BEHAVIOR_INFO_REQUEST_EVENT = 158,
        BEHAVIOR_INFO_EVENT = 159,
        JOB_ASSIGNED_EVENT = 160,
        OPEN_CRAFTING_EVENT = 161,
        CRAFT_REQUEST_EVENT = 162,
        CHAT_MESSAGE_REQUEST_EVENT = 163,
        CHAT_MESSAGE_EVENT = 164,
        INFO_MESSAGE_EVENT = 165,
        TEXT_INPUT_FOCUS_EVENT = 166,
        LOOK_AT_TILE_REQUEST_EVENT = 167,
        LOOK_AT_ITEM_REQUEST_EVENT = 168,
        LOOK_AT_CREATURE_REQUEST_EVENT = 169,
        VISIBLE_CREATURES_EVENT = 170,
        NEW_GAME_REQUEST_EVENT = 171,
        LOAD_GAME_REQUEST_EVENT = 172,
        JOIN_GAME_REQUEST_EVENT = 173,
        CUSTOMIZE_CREATURE_GRAPHICS_REQUEST_EVENT = 174,
        CUSTOMIZE_CREATURE_EXTRA_GRAPHICS_REQUEST_EVENT = 175,
        CUSTOM_GRAPHICS_DEFINITION_EVENT = 176,
        GRAPHICS_INVALID_EVENT = 177,
        GRAPHICS_INFO_REQUEST_EVENT = 178,
        CREATURE_SPAWNED_EVENT = 179,
        UNLINKED_ABILITY_EVENT = 180,
        PAUSE_GAME_EVENT = 181,
        PAUSE_GAME_REQUEST_EVENT = 182,
        ACTIVE_WEAPON_REQUEST_EVENT = 183,
        OPEN_RENAME_MENU_EVENT = 184,
        RENAME_CREATURE_REQUEST_EVENT = 185,
        ATTACK_STAT_REQUEST_EVENT = 186,
        ATTACK_STAT_EVENT = 187,
        DICE_BONUS_INVALID_EVENT = 188,
        DICE_BONUS_INFO_REQUEST_EVENT = 189,
        DICE_BONUS_INFO_EVENT = 190,
        DICE_USE_EVENT = 191,
        OPEN_BOOK_EVENT = 192,
        OPEN_RULER_EVENT = 193,
        SET_DRAW_HEIGHT_OVERRIDE_EVENT = 194,
        INPUT_ACTION_EVENT = 195,
        WORLD_LOADING_START_EVENT = 196,
        WORLD_LOADING_COMPLETE_EVENT = 197,
        STEADY_TICK_EVENT = 198,
        LOST_PACKETS_REQUEST_EVENT = 199,
    };
    static constexpr uint32_t NUM_EVENT_TYPES = 200;

    // The field keys; each key fixes the kind of value its field carries.
    enum DataType : uint32_t {
        TYPE = 0,
        TICK = 1,
        START_TICK = 2,
        END_TICK = 3,
        COUNT = 4,
        VERSION_MAJOR_NUMBER = 5,
        VERSION_MINOR_NUMBER = 6,
        VERSION_PATCH_NUMBER = 7,
        VERSION_ACCEPTED = 8,
        CREATURE_ID = 9,
        CONNECTION_ID = 10,
        ITEM_ID = 11,
        ITEM_TYPE_ID = 12,
        OLD_ITEM_ID = 13,
        TARGET_ID = 14,
        EFFECT_ID = 15,
        STAT_EFFECT_TYPE = 16,
        STAT_EFFECT_PROPERTY = 17,
        STAT_EFFECT_VALUE = 18,
        ABILITY_ID = 19,
        ABILITY_TYPE_ID = 20,
        ICON_ID = 21,
        CONTAINER_ID = 22,
        CONTAINER_INDEX = 23,
        STRING_ID = 24,
        ROOM_ID = 25,
        CITY_ID = 26,
        TARGET_NAME_ID = 27,
        PLANT_TILE_ID = 28,
        TASK_ID = 29,
        TILE_TYPE_ID = 30,
        JOB_ID = 31,
        CRAFT_ID = 32,
        CRAFT_LIST_ID = 33,
        LIST_ID = 34,
        GRAPHICS_ID = 35,
        BASE_GRAPHICS_ID = 36,
        CREATURE_MANAGER_ID = 37,
        TRACK_ID = 38,
        POS = 39,
        POS2D = 40,
        POS_XYZ = 41,
        TARGET_POS = 42,
        DIRECTION = 43,
        ANGLE = 44,
        TILE_FACE = 45,
        OLD_POS = 46,
        OLD_DIRECTION = 47,
        STEP_HEIGHT = 48,
        DISTANCE = 49,
        SIZE = 50,
        AMOUNT = 51,
        HUNGRY = 52,
        TOP_POS = 53,
        BOT_POS = 54,
        VALID = 55,
        SELECTED = 56,
        PAUSED = 57,
        KEY_CODE = 58,
        KEY_SCANCODE = 59,
        KEY_ACTION = 60,
        KEY_MODS = 61,
        CHAR_CODE = 62,
        CAMERA_MODE = 63,
        CAMERA_POS = 64,
        TEXT_INPUT_FOCUS = 65,
        POS_X = 66,
        POS_Y = 67,
        BUTTON = 68,
        BUTTON_ACTION = 69,
        BUTTON_MODS = 70,
        CURSOR_TYPE = 71,
        REQUESTER_ID = 72,
        SCREEN_BORDERS = 73,
        SLOT_NUM = 74,
        NAME = 75,
        PASSWORD = 76,
        CREATURE_TYPE = 77,
        CREATURE_PROPERTIES = 78,
        CREATURE_PROPERTY_TYPE = 79,
        CREATURE_PROPERTY_TYPE_TYPE = 80,
        CREATURE_LIST = 81,
        TILE_STATE = 82,
        TILE_UPDATE_TYPE = 83,
        TILE_UPDATE_VALUE = 84,
        COLUMN_TILES_STATE = 85,
        ITEM_PROPERTIES = 86,
        ITEM_PROPERTY_TYPE = 87,
        ITEM_LIST = 88,
        CONTAINER_TARGET_ID = 89,
        CONTAINER_TARGET_INDEX = 90,
        CONTAINER_SLOTS = 91,
        CONTAINER_SLOTS_TYPES = 92,
        DESCRIPTION = 93,
        ATTACK_DAMAGE = 94,
        ATTACK_RANGE = 95,
        ATTACK_PROJECTILE_DELAY = 96,
        ATTACK_START_ID = 97,
        ATTACK_BOUNCE_COUNT = 98,
        DEFENSE_ROLL = 99,
        DAMAGE_VALUE = 100,
        STAMINA_VALUE = 101,
        MANA_VALUE = 102,
        MANA_COLOR = 103,
        ATTACK_TYPE = 104,
        DICE_TYPE = 105,
        DICE_MULTIPLIER = 106,
        ATTACK_SOURCE = 107,
        ABILITY_LIST = 108,
        ABILITY_STATE = 109,
        COOLDOWN = 110,
        ABILITY_TARGET_TYPE = 111,
        ABILITY_DELAY_TYPE = 112,
        STAMINA_COST = 113,
        MANA_COSTS = 114,
        USABLE_FROM_INVENTORY = 115,
        EXPERIENCE = 116,
        EXPERIENCE_STAT_SCORES = 117,
        TEXT = 118,
        COLOR_R = 119,
        COLOR_G = 120,
        COLOR_B = 121,
        BEHAVIOR_STR = 122,
        TASK_STR = 123,
        TASK_TYPE_STR = 124,
        TASK_CLASS_STR = 125,
        OLD_STACK_SIZE = 126,
        STACK_SIZE = 127,
        TASK_RESULT = 128,
        SEED = 129,
        IP = 130,
        PORT = 131,
        WORLD_NAME = 132,
        WORLD_UID = 133,
        COLOR_LIST = 134,
        PROFILE_UID = 135,
        ATTACK_STAT_ID = 136,
        DICE_ROLL_STRING = 137,
        DICE_BONUS_ID = 138,
        DICE_BONUS_CONDITIONS = 139,
        INPUT_ACTION = 140,
        CAUSES_BLOOD = 141,
        HIT_DELAY = 142,
        PACKET_NUMBER = 143,
        // A connection's secret, given to its client in the version verdict
        // and returned with each request for lost datagrams.
        LINK_KEY = 144,
    };
    static constexpr uint32_t NUM_DATA_TYPES = 145;

    // Lists (ids, container slot types, colours) keep at most this many items.
    static constexpr uint64_t MAX_LIST_LENGTH = 64;
    // Byte limits of string values: TEXT may be longer than the others.
    static constexpr uint64_t MAX_STRING_LENGTH = 256;
    static constexpr uint64_t MAX_TEXT_LENGTH = 768;
    // Records up to this many bytes stay in the small-event storage (inside
    // the object or in a pooled block); beyond it they go to the heap.
    static constexpr uint64_t LOCAL_BYTES = 176;
    // Records up to this many bytes stay inside the object itself.
    static constexpr uint64_t INLINE_BYTES = 32;
    // A record's value length, the record area and the field count are bounded
    // by the record layout (2-byte lengths, 1-byte count).
    static constexpr uint64_t MAX_FIELD_SIZE = 65535;
    static constexpr uint64_t MAX_USED_BYTES = 65535;
    static constexpr uint32_t MAX_FIELDS = 255;

    // One record as getField hands it out.
    struct FieldData {
        DataType type;
        const uint8_t* data; // first value byte; valid until the event is next changed
        uint16_t size;       // value length in bytes
    };

    HexEvent() : HexEvent(NO_EVENT) {}
    explicit HexEvent(EventType type) {
        // The TYPE record, as setField would append it to an empty event,
        // written as one store: the first reads of the event (its length
        // bytes, its type) then take their bytes straight from that store
        // instead of waiting for several narrower ones to reach the cache.
        uint8_t record[8] = {static_cast<uint8_t>(TYPE), 4, 0, 0, 0, 0, 0, 0};
        const uint32_t value = type;
        std::memcpy(record + 3, &value, 4);
        std::memcpy(inside, record, 8);
        usedBytes = 7;
        numFields = 1;
        flags = keyBit(static_cast<uint8_t>(TYPE));
    }
    HexEvent(const HexEvent& other);
    HexEvent& operator=(const HexEvent& other);
    ~HexEvent() {
        if ((flags & OUTSIDE) != 0) releaseArea();
    }

    // Event objects are pooled: making and dropping one costs no heap call.
    static void* operator new(std::size_t size) {
        // A class derived from the event is larger and takes the heap.
        if (size == EventBlockPool::BLOCK_BYTES[EventBlockPool::EVENT_OBJECT]) {
            return EventBlockPool::allocate(EventBlockPool::EVENT_OBJECT);
        }
        return ::operator new(size);
    }
    static void operator delete(void* block, std::size_t size) noexcept {
        if (size == EventBlockPool::BLOCK_BYTES[EventBlockPool::EVENT_OBJECT]) {
            EventBlockPool::release(EventBlockPool::EVENT_OBJECT, block);
            return;
        }
        ::operator delete(block);
    }

    // The event's kind (its TYPE field).
    EventType getType() const { return getValue<EventType>(TYPE); }

    // Stores or replaces the field of the key. Same length: overwritten in
    // place; other length: removed and appended at the end.
    void setField(DataType key, const void* data, uint64_t size);
    // On a hit sets both outputs and returns true; otherwise leaves them alone.
    bool findField(DataType key, const uint8_t*& data, uint16_t& size) const {
        // Every key fits a byte; a larger number names no field.
        if (static_cast<uint32_t>(key) > 0xFF) return false;
        if ((flags & KIND_LAYOUT) != 0) {
            // The records are the ones the kind's factory wrote: each key's
            // place is known without a walk, and a key the kind lacks is not here.
            if (static_cast<uint32_t>(key) >= NUM_DATA_TYPES) return false;
            uint32_t type;
            std::memcpy(&type, inside + 3, sizeof(type));
            const uint8_t offset = KIND_VALUE_OFFSETS[type][key];
            if (offset == 0) return false;
            data = inside + offset;
            size = recordLength(inside + offset - 3);
            return true;
        }
        const uint8_t keyByte = static_cast<uint8_t>(key);
        // Stepped by a pointer: each step waits for one load, the record's
        // length, and one add. Stepped by an offset it also waited for the
        // offset's widening and the address sum, and a reader's look-ups
        // wait on these steps one after the other.
        const uint8_t* record = area();
        const uint8_t* const end = record + usedBytes;
        while (record < end) {
            const uint16_t length = recordLength(record);
            if (record[0] == keyByte) {
                data = record + 3;
                size = length;
                return true;
            }
            record += 3u + length;
        }
        return false;
    }
    // What the bus reads of an event before it hands it on: the record area,
    // the kind, and the key byte of the record behind the TYPE record, where
    // the factories put the field that most filters watch.
    static constexpr uint32_t NO_SECOND_KEY = 0x100; // no key byte: the TYPE record is the only one
    // Left unset until readLeading or its reader's fallback fills it.
    struct Leading {
        const uint8_t* records;
        EventType type;
        uint32_t secondKey;
    };
    // The leading facts when the first record is a 4-byte TYPE, as the
    // constructor writes it; false otherwise (findField then finds the TYPE
    // wherever it stands). One 8-byte load takes the TYPE record and the
    // next key byte: the record area always holds at least INLINE_BYTES.
    bool readLeading(Leading& leading) const {
        const uint8_t* bytes = area();
        uint32_t second;
        if constexpr (std::endian::native == std::endian::little) {
            uint64_t head;
            std::memcpy(&head, bytes, sizeof(head));
            constexpr uint64_t TYPE_RECORD = (uint64_t{4} << 8) | uint64_t{TYPE}; // key byte, 2-byte length 4
            if (usedBytes < 7 || (head & 0xFF'FFFF) != TYPE_RECORD) return false;
            leading.type = static_cast<EventType>(static_cast<uint32_t>(head >> 24));
            second = static_cast<uint32_t>(head >> 56);
        } else {
            if (usedBytes < 7 || bytes[0] != static_cast<uint8_t>(TYPE) || recordLength(bytes) != 4) return false;
            uint32_t type;
            std::memcpy(&type, bytes + 3, 4);
            leading.type = static_cast<EventType>(type);
            second = bytes[7];
        }
        leading.records = bytes;
        leading.secondKey = usedBytes >= 10 ? second : NO_SECOND_KEY;
        return true;
    }
    bool hasField(DataType key) const;
    // The index-th record in record order.
    FieldData getField(uint64_t index) const;
    int getNumFields() const { return numFields; }
    // Removes exactly one whole record: its key byte's offset and value length + 3.
    void eraseField(uint64_t offset, uint64_t size);
    // Room for size more bytes behind the used bytes.
    uint8_t* reserveBytes(uint64_t size);

    // The record area as it stands: the bytes the wire format carries.
    std::span<const uint8_t> getRecordBytes() const { return {area(), usedBytes}; }
    uint16_t getUsedBytes() const { return usedBytes; }
    bool isOnHeap() const { return (flags & ON_HEAP) != 0; }

    // The string encoding (8-byte count, bytes), cut to maxSize bytes without
    // splitting a UTF-8 character.
    static std::vector<uint8_t> convertFromString(std::string_view text, uint64_t maxSize);
    // The byte encoding of a value (strings cut at 256 bytes).
    template <typename T>
    static std::vector<uint8_t> convertFromValue(const T& value);
    // Decodes a value; throws when the bytes are too few.
    template <typename T>
    static T convertToValue(std::span<const uint8_t> bytes);

    // Stores a value under the key in its encoding (TEXT strings up to 768 bytes).
    template <typename T>
    void addValue(DataType key, const T& value);
    // Reads the key's value; throws when the field is missing or short.
    template <typename T>
    T getValue(DataType key) const;

    [[noreturn]] static void throwNotEnoughBytes(const char* typeCode, uint64_t available);

    // Fixed arrays and records that travel raw in events.
    using ScreenBorders = std::array<std::array<float, 3>, 4>; // world x, y, z of the view's four corners
    using CreatureProperties = std::array<int32_t, CreatureKinds::NUM_PROPERTIES>;
    using ItemProperties = std::array<int32_t, ItemKinds::NUM_PROPERTIES>;
    using ManaCosts = std::array<int32_t, 5>; // indexed by ManaColor
    struct ExperienceStatScore {
        CreatureKinds::Property property;
        int32_t score;
    };
    using ExperienceStatScores = std::array<ExperienceStatScore, 10>;

    // The version that client and server must share; the version check kinds carry it.
    static constexpr int32_t VERSION_MAJOR = HEX_OWN_VERSION.major;
    static constexpr int32_t VERSION_MINOR = HEX_OWN_VERSION.minor;
    static constexpr int32_t VERSION_PATCH = HEX_OWN_VERSION.patch;

    // Factories, one per kind (two for TICK_EVENT, ITEM_INFO_EVENT,
    // TRIGGER_EFFECT_EVENT, and a short or long overload of
    // makeAbilityInfoEvent and makeVisualEffectProjectileEvent). Every field
    // of the kind is written, in wire order, also when its value is 0 or
    // empty. The parameters follow the wire order except where noted.
    // The version fields carry this program's own version.
    static std::unique_ptr<HexEvent> makeVersionCheckRequestEvent();
    static std::unique_ptr<HexEvent> makeVersionCheckEvent(bool versionAccepted);
    static std::unique_ptr<HexEvent> makeTickEvent(uint32_t tick);
    static std::unique_ptr<HexEvent> makeServerTickEvent(uint32_t tick, bool paused);
    static std::unique_ptr<HexEvent> makeTickRequestEvent();
    static std::unique_ptr<HexEvent> makeTerrainSizeEvent(int32_t size);
    static std::unique_ptr<HexEvent> makeTerrainSizeRequestEvent();
    static std::unique_ptr<HexEvent> makeProfileSetupRequestEvent(std::string_view profileUid, uint64_t connectionId);
    static std::unique_ptr<HexEvent> makeCreatureSetupRequestEvent(uint64_t connectionId);
    // PASSWORD is always written empty.
    static std::unique_ptr<HexEvent> makeCreatureControlRequestEvent(uint64_t connectionId, std::string_view profileUid,
                                                                     uint64_t creatureId, uint64_t creatureType,
                                                                     std::string_view name);
    // Writes CREATURE_ID before CONNECTION_ID.
    static std::unique_ptr<HexEvent> makeCreatureControlEvent(uint64_t connectionId, uint64_t creatureId);
    static std::unique_ptr<HexEvent> makeDisconnectRequestEvent(uint64_t connectionId);
    static std::unique_ptr<HexEvent> makeDisconnectEvent(uint64_t connectionId);
    static std::unique_ptr<HexEvent> makeWorldInfoRequestEvent(uint64_t connectionId);
    static std::unique_ptr<HexEvent> makeWorldInfoEvent(std::string_view worldName, std::string_view worldUid);
    static std::unique_ptr<HexEvent> makeNewClientConnectionEvent(uint64_t connectionId);
    static std::unique_ptr<HexEvent> makeNewGameRequestEvent(std::string_view name, std::string_view worldName,
                                                             uint32_t size, uint32_t seed, uint32_t port);
    static std::unique_ptr<HexEvent> makeLoadGameRequestEvent(std::string_view name, std::string_view worldName,
                                                              uint32_t port);
    static std::unique_ptr<HexEvent> makeJoinGameRequestEvent(std::string_view ip, uint32_t port);
    static std::unique_ptr<HexEvent> makeGamePauseEvent(uint64_t creatureId, bool paused, uint32_t tick);
    static std::unique_ptr<HexEvent> makeGamePauseRequestEvent(uint64_t creatureId);
    static std::unique_ptr<HexEvent> makeWorldLoadingStartEvent();
    static std::unique_ptr<HexEvent> makeWorldLoadingCompleteEvent();
    static std::unique_ptr<HexEvent> makeSteadyTickEvent(uint32_t tick);
    // A client lost the server's datagrams numbered first to first + amount - 1.
    static std::unique_ptr<HexEvent> makeLostPacketsRequestEvent(uint32_t first, uint32_t amount, uint64_t linkKey);
    static std::unique_ptr<HexEvent> makeKeyEvent(int32_t keyCode, int32_t keyScancode, int32_t keyAction,
                                                  int32_t keyMods);
    static std::unique_ptr<HexEvent> makeCharEvent(uint32_t charCode);
    static std::unique_ptr<HexEvent> makeMouseMoveEvent(int32_t posX, int32_t posY);
    static std::unique_ptr<HexEvent> makeMouseButtonEvent(int32_t button, int32_t buttonAction, int32_t buttonMods);
    static std::unique_ptr<HexEvent> makeMouseScrollEvent(int32_t posX, int32_t posY);
    static std::unique_ptr<HexEvent> makeMouseWorldMoveEvent(const HexCoord& pos, HexFace::Face tileFace,
                                                             const std::array<float, 3>& posXyz);
    static std::unique_ptr<HexEvent> makeMouseInventorySlotEvent(uint64_t containerId, uint32_t containerIndex);
    static std::unique_ptr<HexEvent> makeCursorUpdateEvent(int32_t cursorType, uint64_t requesterId);
    static std::unique_ptr<HexEvent> makeCursorCustomUpdateEvent(uint64_t graphicsId, uint32_t posX, uint32_t posY,
                                                                 int32_t stackSize);
    static std::unique_ptr<HexEvent> makeScreenWorldPosEvent(const ScreenBorders& screenBorders);
    static std::unique_ptr<HexEvent> makeAbilitySelectedSlotEvent(int32_t slotNum);
    static std::unique_ptr<HexEvent> makeAbilitySlotEditRequestEvent(int32_t slotNum);
    static std::unique_ptr<HexEvent> makeAbilitySlotSetItemRequestEvent(int32_t slotNum, uint64_t itemId);
    static std::unique_ptr<HexEvent> makeTerrainCreatureSelectedEvent(uint64_t creatureId);
    static std::unique_ptr<HexEvent> makeMenuCreatureSelectedEvent(uint64_t creatureId);
    static std::unique_ptr<HexEvent> makeCreatureSelectedEvent(uint64_t creatureId);
    static std::unique_ptr<HexEvent> makeItemSelectedEvent(uint64_t itemId);
    static std::unique_ptr<HexEvent> makeSelectedCreatureInfoEvent(uint64_t creatureId);
    static std::unique_ptr<HexEvent> makeRotateCameraEvent(int32_t angle);
    static std::unique_ptr<HexEvent> makeSetCameraModeEvent(int32_t cameraMode, const std::array<float, 3>& cameraPos);
    static std::unique_ptr<HexEvent> makeMiniMapPosEvent(bool valid, const HexCoord& pos, bool selected,
                                                         const HexCoord& targetPos);
    static std::unique_ptr<HexEvent> makeMouseOverMenuEvent(bool valid);
    static std::unique_ptr<HexEvent> makeTextInputFocusEvent(uint64_t requesterId, bool textInputFocus);
    static std::unique_ptr<HexEvent> makeLookAtTileRequestEvent(const HexCoord& pos, HexFace::Face tileFace);
    static std::unique_ptr<HexEvent> makeLookAtItemRequestEvent(uint64_t itemId);
    static std::unique_ptr<HexEvent> makeLookAtCreatureRequestEvent(uint64_t creatureId);
    static std::unique_ptr<HexEvent> makeVisibleCreaturesEvent(const std::vector<uint64_t>& creatureList);
    static std::unique_ptr<HexEvent> makeOpenRenameMenuEvent(uint64_t creatureId, uint64_t targetId);
    static std::unique_ptr<HexEvent> makeOpenBookEvent(uint64_t creatureId, uint64_t abilityId);
    static std::unique_ptr<HexEvent> makeOpenRulerEvent(uint64_t creatureId);
    static std::unique_ptr<HexEvent> makeSetDrawHeightOverrideEvent(bool valid, int32_t amount);
    static std::unique_ptr<HexEvent> makeInputActionEvent(InputKinds::Action inputAction, int32_t keyAction,
                                                          int32_t keyMods);
    static std::unique_ptr<HexEvent> makeCreatureMoveRequestEvent(uint64_t creatureId,
                                                                  HexCoord2d::HexDirection direction);
    static std::unique_ptr<HexEvent>
    makeCreatureMoveSpecialRequestEvent(uint64_t creatureId, HexCoord2d::HexDirection direction, int32_t stepHeight);
    static std::unique_ptr<HexEvent>
    makeCreaturePhaseMoveRequestEvent(uint64_t creatureId, HexCoord2d::HexDirection direction, int32_t distance);
    static std::unique_ptr<HexEvent> makeCreatureLadderMoveRequestEvent(uint64_t creatureId, const HexCoord& botPos,
                                                                        const HexCoord& topPos);
    static std::unique_ptr<HexEvent> makeCreatureMoveBlockedEvent(uint64_t creatureId,
                                                                  HexCoord2d::HexDirection direction);
    static std::unique_ptr<HexEvent> makeCreatureRotateRequestEvent(uint64_t creatureId,
                                                                    HexCoord2d::HexDirection direction);
    static std::unique_ptr<HexEvent> makeCreatureStopRequestEvent(uint64_t creatureId);
    static std::unique_ptr<HexEvent> makeCreatureStartMoveEvent(uint64_t creatureId, const HexCoord& pos,
                                                                const HexCoord& targetPos, uint32_t startTick,
                                                                uint32_t endTick);
    // Takes the old position first; writes POS (the new one) before OLD_POS.
    static std::unique_ptr<HexEvent> makeCreatureUpdatePosEvent(uint64_t creatureId, const HexCoord& oldPos,
                                                                const HexCoord& pos);
    static std::unique_ptr<HexEvent> makeCreatureEndMoveEvent(uint64_t creatureId);
    static std::unique_ptr<HexEvent> makeCreaturePathMoveRequestEvent(uint64_t creatureId, const HexCoord& pos);
    static std::unique_ptr<HexEvent> makeCreatureEnterProximityEvent(uint64_t creatureId);
    static std::unique_ptr<HexEvent> makeCreatureLeftProximityEvent(uint64_t creatureId);
    static std::unique_ptr<HexEvent> makeItemEnterProximityEvent(uint64_t itemId);
    static std::unique_ptr<HexEvent> makeItemLeftProximityEvent(uint64_t itemId);
    static std::unique_ptr<HexEvent> makePosEnterProximityEvent(const HexCoord& pos);
    static std::unique_ptr<HexEvent> makePosLeftProximityEvent(const HexCoord& pos);
    static std::unique_ptr<HexEvent> makeTileEnterProximityEvent(const HexCoord& pos, uint64_t tileTypeId);
    static std::unique_ptr<HexEvent> makeTileLeftProximityEvent(const HexCoord& pos, uint64_t tileTypeId);
    static std::unique_ptr<HexEvent> makePathFoundEvent(uint64_t creatureId, uint64_t targetId, bool valid);
    static std::unique_ptr<HexEvent> makePathToItemNotFoundEvent(uint64_t creatureId, uint64_t itemId);
    static std::unique_ptr<HexEvent> makePathToLocationNotFoundEvent(uint64_t creatureId, const HexCoord& pos);
    static std::unique_ptr<HexEvent> makeCreatureInvalidEvent(uint64_t creatureId);
    static std::unique_ptr<HexEvent> makeCreatureInfoRequestEvent(uint64_t creatureId);
    static std::unique_ptr<HexEvent>
    makeCreatureUpdatePropertyEvent(uint64_t creatureId, CreatureKinds::Property creaturePropertyType,
                                    CreatureKinds::PropertyType creaturePropertyTypeType);
    static std::unique_ptr<HexEvent>
    makeCreaturePropertyConstraintEvent(uint64_t creatureId, CreatureKinds::Property creaturePropertyType,
                                        CreatureKinds::PropertyType creaturePropertyTypeType);
    static std::unique_ptr<HexEvent> makeCreatureInfoEvent(uint64_t creatureId, const HexCoord& pos,
                                                           const CreatureProperties& creatureProperties,
                                                           CreatureKinds::PropertyType creaturePropertyTypeType);
    static std::unique_ptr<HexEvent> makeCreatureAbilityInfoEvent(uint64_t creatureId,
                                                                  const std::vector<uint64_t>& abilityList);
    static std::unique_ptr<HexEvent> makeCreatureCreatedEvent(uint64_t creatureId);
    static std::unique_ptr<HexEvent> makeCreatureRemovedEvent(uint64_t creatureId);
    static std::unique_ptr<HexEvent> makeCreatureDestroyedEvent(uint64_t creatureId);
    static std::unique_ptr<HexEvent> makeMainCreatureCreatedEvent(uint64_t creatureId);
    static std::unique_ptr<HexEvent> makeCreatureOutOfRangeEvent(uint64_t creatureId);
    static std::unique_ptr<HexEvent> makeCreatureBrainStartRequestEvent(uint64_t creatureId);
    static std::unique_ptr<HexEvent> makeCreatureBrainStopRequestEvent(uint64_t creatureId);
    static std::unique_ptr<HexEvent> makeCreatureMasterChangedEvent(uint64_t creatureId, uint64_t targetId);
    static std::unique_ptr<HexEvent> makeStatEffectUpdateEvent(uint64_t creatureId, uint64_t effectId);
    static std::unique_ptr<HexEvent> makeHungerUpdateEvent(uint64_t creatureId, bool hungry);
    static std::unique_ptr<HexEvent> makeBehaviorInfoRequestEvent(uint64_t creatureId);
    static std::unique_ptr<HexEvent> makeBehaviorInfoEvent(uint64_t creatureId, std::string_view behaviorStr,
                                                           std::string_view taskStr, std::string_view taskTypeStr,
                                                           std::string_view taskClassStr);
    static std::unique_ptr<HexEvent> makeCustomizeCreatureGraphicsRequestEvent(uint64_t creatureId,
                                                                               uint64_t baseGraphicsId,
                                                                               const std::vector<Color>& colorList);
    static std::unique_ptr<HexEvent>
    makeCustomizeCreatureExtraGraphicsRequestEvent(uint64_t creatureId, uint64_t baseGraphicsId,
                                                   const std::vector<Color>& colorList);
    static std::unique_ptr<HexEvent> makeCustomGraphicsDefinitionEvent(uint64_t graphicsId, uint64_t baseGraphicsId,
                                                                       const std::vector<Color>& colorList);
    static std::unique_ptr<HexEvent> makeGraphicsInvalidEvent(uint64_t graphicsId);
    static std::unique_ptr<HexEvent> makeGraphicsInfoRequestEvent(uint64_t graphicsId);
    static std::unique_ptr<HexEvent> makeCreatureSpawnedEvent(uint64_t creatureId, uint64_t creatureManagerId);
    static std::unique_ptr<HexEvent> makeRenameCreatureRequestEvent(uint64_t creatureId, uint64_t targetId,
                                                                    std::string_view name);
    static std::unique_ptr<HexEvent> makeTileInvalidEvent(const HexCoord& pos);
    static std::unique_ptr<HexEvent> makeTileInfoRequestEvent(const HexCoord& pos);
    static std::unique_ptr<HexEvent> makeTileUpdateEvent(const HexCoord& pos, TileKinds::TileUpdate tileUpdateType,
                                                         int32_t tileUpdateValue);
    static std::unique_ptr<HexEvent> makeTileInfoEvent(const HexCoord& pos, const ColumnKinds::TileState& tileState);
    static std::unique_ptr<HexEvent> makeTileItemsEvent(const HexCoord& pos, const std::vector<uint64_t>& itemList);
    static std::unique_ptr<HexEvent> makeColumnInfoRequestEvent(const HexCoord2d& pos2d);
    static std::unique_ptr<HexEvent> makeColumnInfoEvent(const HexCoord2d& pos2d,
                                                         const ColumnKinds::TilesState& columnTilesState);
    static std::unique_ptr<HexEvent> makeItemInvalidEvent(uint64_t itemId);
    static std::unique_ptr<HexEvent> makeItemInfoRequestEvent(uint64_t itemId);
    static std::unique_ptr<HexEvent> makeItemUpdatePropertyEvent(uint64_t itemId, ItemKinds::Property itemPropertyType);
    static std::unique_ptr<HexEvent> makeItemInfoEvent(uint64_t itemId, const ItemProperties& itemProperties,
                                                       const HexCoord& pos);
    static std::unique_ptr<HexEvent> makeItemInfoEvent(uint64_t itemId, const ItemProperties& itemProperties,
                                                       uint64_t containerId, uint32_t containerIndex);
    static std::unique_ptr<HexEvent> makeItemAbilityInfoEvent(uint64_t itemId,
                                                              const std::vector<uint64_t>& abilityList);
    static std::unique_ptr<HexEvent> makeItemPlacedEvent(uint64_t itemId, const HexCoord& pos);
    static std::unique_ptr<HexEvent> makeItemRemovedEvent(uint64_t itemId, const HexCoord& pos);
    static std::unique_ptr<HexEvent> makeItemDeletedEvent(uint64_t itemId);
    static std::unique_ptr<HexEvent> makeItemDragRequestEvent(uint64_t creatureId, uint64_t itemId, const HexCoord& pos,
                                                              const HexCoord& targetPos, HexFace::Face tileFace,
                                                              int32_t amount);
    static std::unique_ptr<HexEvent> makeItemDropRequestEvent(uint64_t creatureId, uint64_t itemId,
                                                              uint64_t containerId, uint32_t containerIndex,
                                                              const HexCoord& targetPos, HexFace::Face tileFace,
                                                              int32_t amount);
    static std::unique_ptr<HexEvent> makeItemPickRequestEvent(uint64_t creatureId, uint64_t itemId, const HexCoord& pos,
                                                              uint64_t containerTargetId, uint32_t containerTargetIndex,
                                                              int32_t amount);
    static std::unique_ptr<HexEvent> makeItemSwapRequestEvent(uint64_t creatureId, uint64_t itemId,
                                                              uint64_t containerId, uint32_t containerIndex,
                                                              uint64_t containerTargetId, uint32_t containerTargetIndex,
                                                              int32_t amount);
    static std::unique_ptr<HexEvent> makeItemStackUpdateOnTerrainEvent(uint64_t itemId, const HexCoord& pos,
                                                                       int32_t oldStackSize, int32_t stackSize);
    static std::unique_ptr<HexEvent> makeItemStackUpdateOnContainerEvent(uint64_t itemId, uint64_t containerId,
                                                                         int32_t oldStackSize, int32_t stackSize);
    static std::unique_ptr<HexEvent> makeItemStackSplitEvent(uint64_t oldItemId, uint64_t itemId);
    // The item comes first, on the wire too.
    static std::unique_ptr<HexEvent> makeItemUseRequestEvent(uint64_t itemId, uint64_t creatureId);
    static std::unique_ptr<HexEvent> makeTileUseRequestEvent(const HexCoord& pos, HexFace::Face tileFace,
                                                             uint64_t creatureId);
    // Takes the item first; writes CREATURE_ID before ITEM_ID.
    static std::unique_ptr<HexEvent> makeOpenContainerRequestEvent(uint64_t itemId, uint64_t creatureId);
    static std::unique_ptr<HexEvent> makeOpenContainerEvent(uint64_t containerId, uint64_t creatureId, uint64_t itemId);
    static std::unique_ptr<HexEvent> makeConsumeItemFromAbilityRequestEvent(uint64_t abilityId,
                                                                            uint64_t containerTargetId);
    static std::unique_ptr<HexEvent> makeRemoveItemRequestEvent(uint64_t itemId);
    static std::unique_ptr<HexEvent> makeItemForceMoveToContainerRequestEvent(uint64_t itemId,
                                                                              uint64_t containerTargetId,
                                                                              uint32_t containerTargetIndex,
                                                                              int32_t amount);
    static std::unique_ptr<HexEvent> makeItemForceMoveToPosRequestEvent(uint64_t itemId, const HexCoord& targetPos,
                                                                        HexCoord2d::HexDirection direction,
                                                                        int32_t amount);
    static std::unique_ptr<HexEvent> makeContainerInvalidEvent(uint64_t containerId);
    static std::unique_ptr<HexEvent> makeContainerInfoRequestEvent(uint64_t containerId);
    static std::unique_ptr<HexEvent>
    makeContainerInfoEvent(uint64_t containerId, const std::vector<uint64_t>& containerSlots,
                           const std::vector<ContainerKinds::ContainerSlotType>& containerSlotsTypes);
    static std::unique_ptr<HexEvent> makeContainerDeletedEvent(uint64_t containerId);
    static std::unique_ptr<HexEvent> makeInventoryUpdateEvent(uint64_t creatureId, uint64_t oldItemId, uint64_t itemId,
                                                              uint64_t containerId, uint32_t containerIndex,
                                                              const HexCoord& pos);
    static std::unique_ptr<HexEvent> makeContainerUpdateEvent(uint64_t containerId, uint32_t containerIndex,
                                                              uint64_t oldItemId, uint64_t itemId, const HexCoord& pos);
    static std::unique_ptr<HexEvent> makePlantPlantedEvent(const HexCoord& pos, uint64_t plantTileId);
    static std::unique_ptr<HexEvent> makePlantGrownEvent(const HexCoord& pos, uint64_t plantTileId);
    static std::unique_ptr<HexEvent> makeTileLootedEvent(const HexCoord& pos, uint64_t tileTypeId);
    static std::unique_ptr<HexEvent> makeItemTargetSetEvent(uint64_t creatureId, uint64_t targetNameId,
                                                            uint64_t itemId);
    static std::unique_ptr<HexEvent> makeCreatureTargetSetEvent(uint64_t creatureId, uint64_t targetNameId,
                                                                uint64_t targetId);
    static std::unique_ptr<HexEvent> makeTargetRequestEvent(uint64_t creatureId, uint64_t targetId);
    static std::unique_ptr<HexEvent> makeTargetSetEvent(uint64_t creatureId, uint64_t targetId);
    static std::unique_ptr<HexEvent> makeAttackRequestEvent(uint64_t creatureId, uint64_t targetId);
    static std::unique_ptr<HexEvent>
    makeCustomAttackRequestEvent(uint64_t creatureId, uint64_t targetId, uint64_t attackStartId, int32_t attackDamage,
                                 int32_t attackRange, int32_t attackProjectileDelay, CombatKinds::AttackType attackType,
                                 CombatKinds::DiceType diceType, CombatKinds::AttackSource attackSource,
                                 int32_t attackBounceCount, uint64_t effectId, uint64_t trackId, uint32_t hitDelay);
    static std::unique_ptr<HexEvent> makeDirectDamageRequestEvent(uint64_t creatureId, uint64_t targetId,
                                                                  int32_t attackDamage, CombatKinds::DiceType diceType,
                                                                  CombatKinds::AttackSource attackSource,
                                                                  bool causesBlood);
    static std::unique_ptr<HexEvent>
    makeAttackStartEvent(uint64_t creatureId, uint64_t targetId, uint64_t attackStartId, int32_t attackDamage,
                         int32_t attackRange, int32_t attackProjectileDelay, CombatKinds::AttackType attackType,
                         CombatKinds::DiceType diceType, CombatKinds::AttackSource attackSource,
                         int32_t attackBounceCount, uint64_t effectId, uint64_t trackId, uint32_t startTick,
                         uint32_t endTick, uint32_t hitDelay);
    static std::unique_ptr<HexEvent> makeDefenseEvent(uint64_t creatureId, uint64_t targetId, uint64_t trackId,
                                                      CombatKinds::DiceType diceType,
                                                      CombatKinds::AttackSource attackSource, int32_t attackDamage,
                                                      int32_t defenseRoll);
    static std::unique_ptr<HexEvent> makeAttackUnreachableEvent(uint64_t trackId);
    static std::unique_ptr<HexEvent> makeDeathEvent(uint64_t creatureId);
    static std::unique_ptr<HexEvent> makeDamageEvent(uint64_t creatureId, uint64_t targetId, int32_t damageValue,
                                                     uint64_t trackId, CombatKinds::DiceType diceType,
                                                     CombatKinds::AttackSource attackSource, bool causesBlood);
    static std::unique_ptr<HexEvent> makeStaminaUseEvent(uint64_t creatureId, int32_t staminaValue);
    static std::unique_ptr<HexEvent> makeManaUseEvent(uint64_t creatureId, ManaColor manaColor, int32_t manaValue);
    static std::unique_ptr<HexEvent> makeExperienceRewardEvent(uint64_t creatureId, int32_t experience);
    static std::unique_ptr<HexEvent> makeAbilityInvalidEvent(uint64_t abilityId);
    static std::unique_ptr<HexEvent> makeAbilityInfoRequestEvent(uint64_t abilityId);
    static std::unique_ptr<HexEvent>
    makeAbilityInfoEvent(uint64_t abilityId, uint64_t abilityTypeId, AbilityKinds::TargetType abilityTargetType,
                         AbilityKinds::DelayGroup abilityDelayType, int32_t staminaCost, const ManaCosts& manaCosts,
                         uint32_t cooldown, uint64_t iconId, uint64_t listId, bool usableFromInventory,
                         CombatKinds::DiceType diceType, int32_t diceMultiplier);
    // Not usable from the inventory, no dice, dice multiplier 1.
    static std::unique_ptr<HexEvent> makeAbilityInfoEvent(uint64_t abilityId, uint64_t abilityTypeId,
                                                          AbilityKinds::TargetType abilityTargetType,
                                                          AbilityKinds::DelayGroup abilityDelayType,
                                                          int32_t staminaCost, const ManaCosts& manaCosts,
                                                          uint32_t cooldown, uint64_t iconId, uint64_t listId);
    static std::unique_ptr<HexEvent> makeAbilityUpdateEvent(uint64_t creatureId, uint64_t abilityId);
    static std::unique_ptr<HexEvent> makeAbilityItemAddEvent(uint64_t itemId, uint64_t abilityId);
    // Takes the ability before the position; writes TARGET_POS before ABILITY_ID.
    static std::unique_ptr<HexEvent> makeAbilityUseRequestEvent(uint64_t creatureId, uint64_t abilityId,
                                                                const HexCoord& targetPos, HexFace::Face tileFace,
                                                                uint64_t targetId);
    // Takes the ability first; writes TARGET_POS first.
    static std::unique_ptr<HexEvent> makeAbilitySelfUseRequestEvent(uint64_t abilityId, const HexCoord& targetPos,
                                                                    HexFace::Face tileFace, uint64_t targetId);
    static std::unique_ptr<HexEvent> makeAbilityUseEvent(uint64_t creatureId, uint64_t abilityId, uint32_t tick);
    static std::unique_ptr<HexEvent> makeAbilityStateEvent(uint64_t abilityId, int32_t abilityState);
    static std::unique_ptr<HexEvent> makeVisualEffectProjectileEvent(const HexCoord& pos, const HexCoord& targetPos,
                                                                     uint32_t startTick, uint32_t endTick,
                                                                     uint64_t effectId);
    // Long form: takes the two creatures first and writes them last, after the short form's fields.
    static std::unique_ptr<HexEvent> makeVisualEffectProjectileEvent(uint64_t creatureId, uint64_t targetId,
                                                                     const HexCoord& pos, const HexCoord& targetPos,
                                                                     uint32_t startTick, uint32_t endTick,
                                                                     uint64_t effectId);
    static std::unique_ptr<HexEvent> makeTriggerEffectEvent(const HexCoord& pos, uint64_t creatureId,
                                                            uint64_t effectId);
    static std::unique_ptr<HexEvent> makeTriggerEffectEvent(const HexCoord& pos, uint64_t creatureId, uint64_t effectId,
                                                            std::string_view text);
    static std::unique_ptr<HexEvent> makeExperienceStatScoreEvent(uint64_t creatureId,
                                                                  const ExperienceStatScores& experienceStatScores);
    static std::unique_ptr<HexEvent> makeUnlinkedAbilityEvent(uint64_t abilityId, uint64_t abilityTypeId,
                                                              uint64_t itemId);
    static std::unique_ptr<HexEvent> makeActiveWeaponRequestEvent(uint64_t creatureId, int32_t slotNum);
    static std::unique_ptr<HexEvent> makeAttackStatRequestEvent(uint64_t attackStatId);
    static std::unique_ptr<HexEvent> makeAttackStatEvent(uint64_t attackStatId, std::string_view diceRollString);
    static std::unique_ptr<HexEvent> makeDiceBonusInvalidEvent(uint64_t diceBonusId);
    static std::unique_ptr<HexEvent> makeDiceBonusInfoRequestEvent(uint64_t diceBonusId);
    static std::unique_ptr<HexEvent> makeDiceBonusInfoEvent(uint64_t diceBonusId, std::string_view diceRollString,
                                                            std::string_view diceBonusConditions);
    static std::unique_ptr<HexEvent> makeDiceUseEvent(uint64_t creatureId, CombatKinds::DiceType diceType);
    static std::unique_ptr<HexEvent> makeStringInvalidEvent(uint64_t stringId);
    static std::unique_ptr<HexEvent> makeStringInfoRequestEvent(uint64_t stringId);
    static std::unique_ptr<HexEvent> makeStringInfoEvent(uint64_t stringId, std::string_view text);
    static std::unique_ptr<HexEvent> makeCityAssignedEvent(uint64_t creatureId, uint64_t cityId);
    static std::unique_ptr<HexEvent> makeRoomAssignedEvent(uint64_t creatureId, uint64_t cityId, uint64_t roomId);
    static std::unique_ptr<HexEvent> makeCityCreatedEvent(uint64_t cityId);
    static std::unique_ptr<HexEvent> makeItemPlacedOnCityEvent(uint64_t itemId, uint64_t itemTypeId, uint64_t cityId,
                                                               const HexCoord& pos);
    static std::unique_ptr<HexEvent> makeItemRemovedFromCityEvent(uint64_t itemId, uint64_t itemTypeId, uint64_t cityId,
                                                                  const HexCoord& pos);
    static std::unique_ptr<HexEvent> makeTaskCreatedEvent(uint64_t taskId);
    static std::unique_ptr<HexEvent> makeTaskAssignedEvent(uint64_t taskId, uint64_t creatureId, uint64_t cityId);
    static std::unique_ptr<HexEvent> makeTaskStartedEvent(uint64_t taskId, uint64_t creatureId);
    static std::unique_ptr<HexEvent> makeTaskFinishedEvent(uint64_t taskId, uint64_t creatureId, uint64_t cityId,
                                                           TaskKinds::TaskResult taskResult);
    static std::unique_ptr<HexEvent> makeTaskErasedEvent(uint64_t taskId);
    static std::unique_ptr<HexEvent> makeTaskAbortRequestEvent(uint64_t taskId);
    static std::unique_ptr<HexEvent> makeCityStockUpdateEvent(uint64_t cityId, uint64_t itemTypeId, int32_t count);
    static std::unique_ptr<HexEvent> makeCityItemStolenEvent(uint64_t cityId, uint64_t itemId, uint64_t creatureId);
    static std::unique_ptr<HexEvent> makeJobAssignedEvent(uint64_t creatureId, uint64_t jobId);
    static std::unique_ptr<HexEvent> makeOpenCraftingEvent(uint64_t creatureId, uint64_t itemId, uint64_t abilityId,
                                                           uint64_t craftListId);
    static std::unique_ptr<HexEvent> makeCraftRequestEvent(uint64_t creatureId, uint64_t itemId, uint64_t abilityId,
                                                           uint64_t craftId);
    static std::unique_ptr<HexEvent> makeChatMessageRequestEvent(uint64_t creatureId, std::string_view text);
    // NAME is the speaker's name as the announcing world knows it, so that a
    // peer that does not hold the speaker's record or name yet names it too.
    static std::unique_ptr<HexEvent> makeChatMessageEvent(uint64_t creatureId, std::string_view text,
                                                          std::string_view name);
    static std::unique_ptr<HexEvent> makeInfoMessageEvent(uint64_t creatureId, std::string_view text, uint8_t colorR,
                                                          uint8_t colorG, uint8_t colorB);

private:
    // Builds an event of a kind from the catalogue row of its (first or second)
    // form, one argument per field in wire order; checked at compile time.
    template <EventType Kind, int Form, typename... Args>
    static std::unique_ptr<HexEvent> build(const Args&... args);
    template <DataType Key, typename Arg>
    static constexpr bool fitsField();

    template <typename T>
    struct ListTraits : std::false_type {};
    template <typename U>
    struct ListTraits<std::vector<U>> : std::true_type {
        using Item = U;
    };
    template <typename T>
    static constexpr bool isList = ListTraits<T>::value;
    template <typename T>
    static constexpr bool isText = std::is_convertible_v<const T&, std::string_view>;
    // Coordinates travel as the array of their components.
    template <typename T>
    static constexpr bool isCoord = requires(const T& t) {
        t.toArray();
        T(t.toArray());
    };

    // The value length of the record starting at record (2 bytes, little-endian).
    static uint16_t recordLength(const uint8_t* record) {
        if constexpr (std::endian::native == std::endian::little) {
            uint16_t length;
            std::memcpy(&length, record + 1, 2);
            return length;
        } else {
            return static_cast<uint16_t>(record[1] | (record[2] << 8));
        }
    }
    // Writes a record's key byte and its value length. The length goes in as
    // one 2-byte store, so that the next scan's 2-byte read of it is served
    // from that store; two byte stores would make the read wait for both.
    static void writeHeader(uint8_t* record, uint8_t key, uint64_t size) {
        record[0] = key;
        if constexpr (std::endian::native == std::endian::little) {
            const uint16_t length = static_cast<uint16_t>(size);
            std::memcpy(record + 1, &length, 2);
        } else {
            record[1] = static_cast<uint8_t>(size & 0xFF);
            record[2] = static_cast<uint8_t>(size >> 8);
        }
    }
    // The outside area's address, kept in the first inline bytes while OUTSIDE is set.
    uint8_t* outside() const {
        uint8_t* pointer;
        std::memcpy(&pointer, inside, sizeof(pointer));
        return pointer;
    }
    void setOutside(uint8_t* pointer) { std::memcpy(inside, &pointer, sizeof(pointer)); }
    const uint8_t* area() const { return (flags & OUTSIDE) != 0 ? outside() : inside; }
    uint8_t* area() { return (flags & OUTSIDE) != 0 ? outside() : inside; }
    // The record area's size: INLINE_BYTES inside, else kept in the inline
    // bytes behind the outside area's address.
    uint16_t areaBytes() const {
        if ((flags & OUTSIDE) == 0) return INLINE_BYTES;
        uint16_t bytes;
        std::memcpy(&bytes, inside + sizeof(uint8_t*), sizeof(bytes));
        return bytes;
    }
    // Moves the records to an area of at least needed bytes.
    void growArea(uint64_t needed);
    void releaseArea() noexcept;
    // Steps shared by setField and the in-place writers: returns where the
    // value's size bytes go (an existing record of that length, or a new one).
    uint8_t* prepareField(DataType key, uint64_t size);
    // Appends a record of a key the event does not hold yet (the factories'
    // fields, all distinct): prepareField without the search.
    uint8_t* appendField(DataType key, uint64_t size) {
        const uint64_t total = usedBytes + size + 3;
        if (total > areaBytes() || numFields == MAX_FIELDS) return appendFieldSlow(key, size);
        uint8_t* record = area() + usedBytes;
        writeHeader(record, static_cast<uint8_t>(key), size);
        usedBytes = static_cast<uint16_t>(total);
        ++numFields;
        flags = static_cast<uint8_t>((flags & ~KIND_LAYOUT) | keyBit(static_cast<uint8_t>(key)));
        if (total > LOCAL_BYTES) flags |= ON_HEAP;
        return record + 3;
    }
    // The same when the record needs a larger area, or fails.
    uint8_t* appendFieldSlow(DataType key, uint64_t size);
    // The bit of a key byte in the key summary of flags (five bits). The two
    // base-7 digits are mixed so that keys a multiple of 7 apart seldom share a bit.
    static constexpr uint8_t keyBit(uint8_t keyByte) {
        const uint32_t k = keyByte;
        return static_cast<uint8_t>(1u << ((k + k / 7) % 5));
    }
    // Whether the event may hold a record of the key byte: false only when it holds none.
    bool mayHold(uint8_t keyByte) const { return (flags & keyBit(keyByte)) != 0; }
    // setField for a small value that is not part of this event: written in
    // place over a record of the key of the same length, or appended when the
    // key is new and the record fits; setField does every other case. A key
    // whose summary bit is clear is new without a look at the records, as
    // every key of a freshly made event is.
    void setSmallField(DataType key, const void* data, uint64_t size) {
        uint8_t* place = nullptr;
        if (static_cast<uint32_t>(key) <= 0xFF) {
            const uint8_t keyByte = static_cast<uint8_t>(key);
            uint8_t* bytes = area();
            bool found = false;
            if (mayHold(keyByte)) {
                for (uint32_t offset = 0; offset < usedBytes;) {
                    const uint16_t length = recordLength(bytes + offset);
                    if (bytes[offset] == keyByte) {
                        if (length == size) place = bytes + offset + 3;
                        found = true;
                        break;
                    }
                    offset += 3u + length;
                }
            }
            const uint64_t total = usedBytes + size + 3;
            if (!found && total <= areaBytes() && numFields != MAX_FIELDS) {
                uint8_t* record = bytes + usedBytes;
                writeHeader(record, keyByte, size);
                usedBytes = static_cast<uint16_t>(total);
                ++numFields;
                flags |= keyBit(keyByte);
                if (total > LOCAL_BYTES) flags |= ON_HEAP;
                place = record + 3;
            }
        }
        if (place == nullptr) {
            setField(key, data, size);
            return;
        }
        flags &= static_cast<uint8_t>(~KIND_LAYOUT);
        std::memcpy(place, data, size);
    }
    // An event whose records fit inside the object, given as the whole
    // record area in four little-endian words, its used bytes (bits 0-15),
    // field count (bits 16-23) and flags (bits 24-31): the factories compose
    // the words in registers, so that a new event takes six stores.
    HexEvent(uint64_t word0, uint64_t word1, uint64_t word2, uint64_t word3, uint32_t counts) noexcept {
        static_assert(INLINE_BYTES == 32);
        std::memcpy(inside, &word0, 8);
        std::memcpy(inside + 8, &word1, 8);
        std::memcpy(inside + 16, &word2, 8);
        std::memcpy(inside + 24, &word3, 8);
        usedBytes = static_cast<uint16_t>(counts);
        numFields = static_cast<uint8_t>(counts >> 16);
        flags = static_cast<uint8_t>(counts >> 24);
    }
    // The same event made when the thread's pool list is empty, apart from the factories' path.
    static std::unique_ptr<HexEvent> makeFromWords(uint64_t word0, uint64_t word1, uint64_t word2, uint64_t word3,
                                                   uint32_t counts);
    // addValue for a key the event does not hold yet.
    template <typename T>
    void addFreshValue(DataType key, const T& value);
    void addString(DataType key, std::string_view text);
    void addList(DataType key, const void* items, uint64_t count, uint64_t itemSize, bool warn);
    static void warnListTruncated(uint64_t count);
    static uint64_t cutString(std::string_view text, uint64_t maxSize);

    // The record area while OUTSIDE is clear; while it is set, the address of
    // the outside area and its size (see outside(), areaBytes()). It comes first, apart from
    // the counts below: the compiler merges neighbouring stores of a new
    // event, and a store that spanned both the counts and the first record
    // would keep the first read of a record length from being served by it.
    uint8_t inside[INLINE_BYTES];
    uint16_t usedBytes = 0; // bytes of records in the record area
    uint8_t numFields = 0;  // number of records
    // ON_HEAP: the records have passed LOCAL_BYTES (never cleared). OUTSIDE:
    // the records are in an outside area, a pooled block or the heap (set and
    // cleared as they move). KIND_LAYOUT: the records are inside the object,
    // exactly as the factory of their kind wrote them (set by the factories
    // that compose a whole event at once, cleared by every change of a
    // record). The low five bits summarise the keys held (keyBit): a key
    // whose bit is clear is not in the event, so adding it needs no look for
    // an older record of it. Key bits are only ever set; a removed record
    // leaves its bit.
    uint8_t flags = 0;

    static constexpr uint8_t ON_HEAP = 0x80;
    static constexpr uint8_t OUTSIDE = 0x40;
    static constexpr uint8_t KIND_LAYOUT = 0x20;
    // Where each key's value starts in the record area of an event of each
    // kind as its factory writes it, for the kinds whose factory composes the
    // whole event inside the object (in the first form where a kind has two);
    // 0 where the kind has no such key. Read while KIND_LAYOUT is set.
    static const std::array<std::array<uint8_t, NUM_DATA_TYPES>, NUM_EVENT_TYPES> KIND_VALUE_OFFSETS;
};

template <typename T>
std::vector<uint8_t> HexEvent::convertFromValue(const T& value) {
    if constexpr (isText<T>) {
        return convertFromString(std::string_view(value), MAX_STRING_LENGTH);
    } else if constexpr (isList<T>) {
        using Item = typename ListTraits<T>::Item;
        static_assert(std::is_trivially_copyable_v<Item>);
        uint64_t count = value.size();
        uint64_t first = 0;
        if (count > MAX_LIST_LENGTH) {
            if constexpr (std::is_same_v<Item, uint64_t>) warnListTruncated(count);
            first = count - MAX_LIST_LENGTH;
            count = MAX_LIST_LENGTH;
        }
        std::vector<uint8_t> bytes(8 + count * sizeof(Item));
        std::memcpy(bytes.data(), &count, 8);
        if (count > 0) std::memcpy(bytes.data() + 8, value.data() + first, count * sizeof(Item));
        return bytes;
    } else if constexpr (isCoord<T>) {
        auto components = value.toArray();
        std::vector<uint8_t> bytes(sizeof(components));
        std::memcpy(bytes.data(), &components, sizeof(components));
        return bytes;
    } else {
        static_assert(std::is_trivially_copyable_v<T>, "no event encoding for this type");
        std::vector<uint8_t> bytes(sizeof(T));
        std::memcpy(bytes.data(), &value, sizeof(T));
        return bytes;
    }
}

template <typename T>
T HexEvent::convertToValue(std::span<const uint8_t> bytes) {
    const uint64_t available = bytes.size();
    if constexpr (std::is_same_v<T, std::string>) {
        uint64_t count;
        if (available < 8) throwNotEnoughBytes(typeid(uint64_t).name(), available);
        std::memcpy(&count, bytes.data(), 8);
        if (count > available - 8) throwNotEnoughBytes(typeid(std::string).name(), available);
        return std::string(reinterpret_cast<const char*>(bytes.data() + 8), count);
    } else if constexpr (isList<T>) {
        using Item = typename ListTraits<T>::Item;
        static_assert(std::is_trivially_copyable_v<Item>);
        uint64_t count;
        if (available < 8) throwNotEnoughBytes(typeid(uint64_t).name(), available);
        std::memcpy(&count, bytes.data(), 8);
        if (count > (available - 8) / sizeof(Item)) throwNotEnoughBytes(typeid(T).name(), available);
        T items(count);
        if (count > 0) std::memcpy(items.data(), bytes.data() + 8, count * sizeof(Item));
        return items;
    } else if constexpr (isCoord<T>) {
        using Components = decltype(std::declval<const T&>().toArray());
        if (available < sizeof(Components)) throwNotEnoughBytes(typeid(Components).name(), available);
        Components components;
        std::memcpy(&components, bytes.data(), sizeof(Components));
        return T(components);
    } else if constexpr (std::is_same_v<T, bool>) {
        // Read as a byte: a hostile packet may hold any value there.
        if (available < 1) throwNotEnoughBytes(typeid(bool).name(), available);
        return bytes[0] != 0;
    } else {
        static_assert(std::is_trivially_copyable_v<T>, "no event encoding for this type");
        if (available < sizeof(T)) throwNotEnoughBytes(typeid(T).name(), available);
        T value;
        std::memcpy(&value, bytes.data(), sizeof(T));
        return value;
    }
}

template <typename T>
void HexEvent::addValue(DataType key, const T& value) {
    if constexpr (isText<T>) {
        addString(key, std::string_view(value));
    } else if constexpr (isList<T>) {
        using Item = typename ListTraits<T>::Item;
        static_assert(std::is_trivially_copyable_v<Item>);
        addList(key, value.data(), value.size(), sizeof(Item), std::is_same_v<Item, uint64_t>);
    } else if constexpr (isCoord<T>) {
        auto components = value.toArray();
        if constexpr (sizeof(components) <= 16) {
            setSmallField(key, &components, sizeof(components));
        } else {
            setField(key, &components, sizeof(components));
        }
    } else {
        static_assert(std::is_trivially_copyable_v<T>, "no event encoding for this type");
        if constexpr (sizeof(T) <= 16) {
            // A copy: the value may be bytes of this very event.
            const T copy = value;
            setSmallField(key, &copy, sizeof(T));
        } else {
            setField(key, &value, sizeof(T));
        }
    }
}

template <typename T>
void HexEvent::addFreshValue(DataType key, const T& value) {
    if constexpr (isText<T> || isList<T>) {
        addValue(key, value);
    } else if constexpr (isCoord<T>) {
        auto components = value.toArray();
        std::memcpy(appendField(key, sizeof(components)), &components, sizeof(components));
    } else {
        static_assert(std::is_trivially_copyable_v<T>, "no event encoding for this type");
        std::memcpy(appendField(key, sizeof(T)), &value, sizeof(T));
    }
}

template <typename T>
T HexEvent::getValue(DataType key) const {
    const uint8_t* data;
    uint16_t size;
    if (!findField(key, data, size)) throwNotEnoughBytes(typeid(T).name(), 0);
    return convertToValue<T>(std::span<const uint8_t>(data, size));
}
