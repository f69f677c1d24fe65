// The roll being made, as dice bonuses see it: whether it is a defence, the
// kind of dice, the ability used (if any) and how many times each applicable
// bonus is added.
#pragma once

#include "combat/HexCombatHandler.h"

#include <cstdint>

class HexAbility;

struct DiceRollContext {
    bool defense = false;                      // a defence roll
    HexCombatHandler::DiceType diceType = HexCombatHandler::NO_DICE;
    const HexAbility* ability = nullptr;       // the ability being used, null for none
    int32_t diceMultiplier = 1;                // times each applicable bonus is added; none when 0 or less
};
