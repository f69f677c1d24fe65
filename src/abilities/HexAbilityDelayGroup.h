// Shared cooldown groups of abilities. The ability base class exposes this as
// HexAbility::DelayGroup; the numbers travel in events.
#pragma once

#include <cstdint>

enum class HexAbilityDelayGroup : int32_t {
    NO_GROUP = 0,
    ALL_GROUPS = 1,
    POTION_GROUP = 2,
};
