// What an ability is aimed at. The ability base class exposes this as
// HexAbility::TargetType; the numbers travel in events.
#pragma once

#include <cstdint>

enum class HexAbilityTargetType : int32_t {
    TARGET_NONE = 0,
    TARGET_SELF = 1,
    TARGET_GROUND = 2,
    TARGET_CREATURE = 3,
    TARGET_ITEM = 4,
    TARGET_TOGGLE = 5,
};
