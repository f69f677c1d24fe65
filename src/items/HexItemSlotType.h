// Where an item can be worn or carried. The item record exposes this as
// HexItem::SlotType.
#pragma once

#include <cstdint>

enum class HexItemSlotType : int32_t {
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
