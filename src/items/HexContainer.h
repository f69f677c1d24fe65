// A container of item slots. For now this header holds only the slot type
// enumeration that travels in CONTAINER_INFO_EVENT.
#pragma once

#include <cstdint>

class HexContainer {
public:
    // The kind of a container slot. Value 0 exists but has no written keyword.
    // The slot words carry other numbers than in HexItem's slot types
    // (ACCESSORY_SLOT is 6 here).
    enum ContainerSlotType : uint32_t {
        FEET_SLOT = 1,
        LEGS_SLOT = 2,
        TORSO_SLOT = 3,
        HEAD_SLOT = 4,
        HAND_SLOT = 5,
        ACCESSORY_SLOT = 6,
        GENERIC_SLOT = 7,
    };
};
