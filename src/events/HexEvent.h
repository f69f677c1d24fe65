// The event record: every change of state in the system travels as one HexEvent,
// a small self-describing list of typed fields, each named by a DataType key.
// The first field is always TYPE, the event's kind. Events are built by the
// make...Event factories, owned through unique pointers, read by subscribers
// through getValue and turned into packets by HexEventSerializer. The record
// bytes are the wire bytes, so the key and kind numbers below are part of the
// network protocol and must never be renumbered.
//
// Storage: a packed sequence of records (key byte, 2-byte little-endian value
// length, value bytes). Small events live inside the object; an event whose
// records pass 176 bytes moves them to the heap for good.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

class HexEvent {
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
    };
    static constexpr uint32_t NUM_EVENT_TYPES = 199;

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
    };
    static constexpr uint32_t NUM_DATA_TYPES = 143;

    // Lists (ids, container slot types, colours) keep at most this many items.
    static constexpr uint64_t MAX_LIST_LENGTH = 64;
    // Byte limits of string values: TEXT may be longer than the others.
    static constexpr uint64_t MAX_STRING_LENGTH = 256;
    static constexpr uint64_t MAX_TEXT_LENGTH = 768;
    // Records up to this many bytes stay inside the object.
    static constexpr uint64_t LOCAL_BYTES = 176;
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

    HexEvent();
    explicit HexEvent(EventType type);
    HexEvent(const HexEvent& other);
    HexEvent& operator=(const HexEvent& other);
    virtual ~HexEvent();

    // The event's kind (its TYPE field).
    EventType getType() const { return getValue<EventType>(TYPE); }

    // Stores or replaces the field of the key. Same length: overwritten in
    // place; other length: removed and appended at the end.
    void setField(DataType key, const void* data, uint64_t size);
    // On a hit sets both outputs and returns true; otherwise leaves them alone.
    bool findField(DataType key, const uint8_t*& data, uint16_t& size) const;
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
    bool isOnHeap() const { return onHeap; }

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

private:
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

    const uint8_t* area() const { return onHeap ? heapBytes.data() : localBytes; }
    uint8_t* area() { return onHeap ? heapBytes.data() : localBytes; }
    // Steps shared by setField and the in-place writers: returns where the
    // value's size bytes go (an existing record of that length, or a new one).
    uint8_t* prepareField(DataType key, uint64_t size);
    void addString(DataType key, std::string_view text);
    void addList(DataType key, const void* items, uint64_t count, uint64_t itemSize, bool warn);
    static void warnListTruncated(uint64_t count);
    static uint64_t cutString(std::string_view text, uint64_t maxSize);

    std::vector<uint8_t> heapBytes;           // record area once the event outgrew localBytes
    uint8_t localBytes[LOCAL_BYTES];          // record area while all records fit here
    uint16_t usedBytes = 0;                   // bytes of records in the record area
    uint8_t numFields = 0;                    // number of records
    bool onHeap = false;                      // heapBytes is the record area; never cleared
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
        setField(key, &components, sizeof(components));
    } else {
        static_assert(std::is_trivially_copyable_v<T>, "no event encoding for this type");
        setField(key, &value, sizeof(T));
    }
}

template <typename T>
T HexEvent::getValue(DataType key) const {
    const uint8_t* data;
    uint16_t size;
    if (!findField(key, data, size)) throwNotEnoughBytes(typeid(T).name(), 0);
    return convertToValue<T>(std::span<const uint8_t>(data, size));
}
