// The item record. For now this header holds only the property slot
// enumeration that travels in events; the record comes with the item subsystem,
// which also names the remaining slots.
#pragma once

#include <cstdint>

class HexItem {
public:
    // The 25 integer property slots of an item, 0 to 24.
    enum Property : uint32_t {
        VALID = 0,
        TYPE = 1, // the item type id
    };
    static constexpr uint32_t NUM_PROPERTIES = 25;

    // Where an item can be worn or carried. The slot words carry other numbers
    // than in HexContainer's slot types (ACCESSORY_SLOT is 7 here).
    enum SlotType : uint32_t {
        NO_SLOT = 0,
        FEET_SLOT = 1,
        LEGS_SLOT = 2,
        TORSO_SLOT = 3,
        HEAD_SLOT = 4,
        HAND_SLOT = 5,
        TWO_HANDS_SLOT = 6,
        ACCESSORY_SLOT = 7,
        INVENTORY_SLOT = 8,
        UNMOVABLE = 9,
    };
};
