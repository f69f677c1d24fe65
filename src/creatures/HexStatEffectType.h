// Kinds of a creature's stat effects. The creature record exposes this as
// HexCreature::StatEffectType; the numbers travel in events and saved games.
#pragma once

#include <cstdint>

enum class HexStatEffectType : int32_t {
    STAT_DELTA = 0,
    STAT_OVERRIDE = 1,
    STAT_PERCENT = 2,
    STAT_INVERSE_PERCENT = 3,
    STAT_ICON = 4,        // display-only status with an icon and a text; no keyword in definition files
    STAT_DICE_BONUS = 5,  // the effect's value is a dice-bonus id
};
