// The dice a roll uses. The combat handler exposes this as
// HexCombatHandler::DiceType. "MEELE" is the system's own spelling, kept in
// keywords and saved games.
#pragma once

#include <cstdint>

enum class HexDiceType : int32_t {
    NO_DICE = 0,
    MEELE_DICE = 1,
    RANGED_DICE = 2,
    SPELL_DICE = 3,
};
