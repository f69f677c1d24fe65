// The kinds of container slot. HexContainer keeps them under their old names
// (HexContainer::ContainerSlotType, HexContainer::GENERIC_SLOT); they live
// here, in a header of their own, so that events and the data file reader can
// name them without knowing containers. The numbers travel in events and saved
// games; never renumber them.
#pragma once

#include <cstdint>

struct ContainerKinds {
    // The kind of a container slot. Value 0 is reported for a slot past the
    // end. The slot words carry other numbers than in HexItem's slot types
    // (ACCESSORY_SLOT is 6 here).
    enum ContainerSlotType : uint32_t {
        FEET_SLOT = 1,
        LEGS_SLOT = 2,
        TORSO_SLOT = 3,
        HEAD_SLOT = 4,
        HAND_SLOT = 5, // one- and two-handed and ordinary carried items
        ACCESSORY_SLOT = 6,
        GENERIC_SLOT = 7, // every movable item
    };
};
