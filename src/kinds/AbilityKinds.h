// What an ability aims at and the cooldown groups abilities share. HexAbility
// keeps them under their old names (HexAbility::TargetType,
// HexAbility::TARGET_SELF); they live here, in a header of their own, so that
// events and the data file reader can name them without knowing abilities. The
// numbers travel in events and saved games; never renumber them.
#pragma once

#include <cstdint>

struct AbilityKinds {
    // What an ability is aimed at. The last two have no keyword: the crafting
    // and reading kinds fix them, and the interface recognises them by it.
    enum TargetType : uint32_t {
        TARGET_NONE = 0,
        TARGET_SELF = 1,
        TARGET_GROUND = 2,
        TARGET_CREATURE = 3,
        TARGET_ITEM = 4,
        TARGET_TOGGLE = 5,
        TARGET_CRAFT = 6,
        TARGET_READ = 7,
    };

    // Shared cooldown groups. A use starts its group's cooldown on the user;
    // an ALL_GROUPS cooldown also blocks the groups above it.
    enum DelayGroup : uint32_t {
        NO_GROUP = 0,
        ALL_GROUPS = 1,
        POTION_GROUP = 2,
    };
};
