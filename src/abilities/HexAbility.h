// The ability base class. For now this header holds only the enumerations
// that travel in ability events; the class comes with the ability framework.
#pragma once

#include <cstdint>

class HexAbility {
public:
    // What an ability is aimed at.
    enum TargetType : uint32_t {
        TARGET_NONE = 0,
        TARGET_SELF = 1,
        TARGET_GROUND = 2,
        TARGET_CREATURE = 3,
        TARGET_ITEM = 4,
        TARGET_TOGGLE = 5,
    };

    // Shared cooldown groups.
    enum DelayGroup : uint32_t {
        NO_GROUP = 0,
        ALL_GROUPS = 1,
        POTION_GROUP = 2,
    };
};
