// The kind of a container slot: which items it accepts. The container record
// exposes this as HexContainer::ContainerSlotType. The same slot words carry
// other numbers than in HexItemSlotType (ACCESSORY_SLOT is 6 here, 7 there).
#pragma once

#include <cstdint>

enum class HexContainerSlotType : int32_t {
    INVALID_SLOT = 0,  // no keyword; what a slot index past the end reports
    FEET_SLOT = 1,
    LEGS_SLOT = 2,
    TORSO_SLOT = 3,
    HEAD_SLOT = 4,
    HAND_SLOT = 5,
    ACCESSORY_SLOT = 6,
    GENERIC_SLOT = 7,
};
