// The roll being made, as dice bonuses see it: whether it is a defence, the
// kind of dice, the ability used (if any) and how many times each applicable
// bonus is added. Weapon attacks, ability rolls and defence rolls each build
// theirs with one of the three builders.
#pragma once

#include "combat/HexCombatHandler.h"

#include <cstdint>

class HexAbility;

struct DiceRollContext {
    bool defense = false;                      // a defence roll
    HexCombatHandler::DiceType diceType = HexCombatHandler::NO_DICE;
    const HexAbility* ability = nullptr;       // the ability being used, null for none
    int32_t diceMultiplier = 1;                // times each applicable bonus is added; none when 0 or less

    // A creature's own weapon attack with that kind of dice.
    static DiceRollContext weaponAttack(HexCombatHandler::DiceType diceType);
    // A roll of the ability: its dice type and multiplier.
    static DiceRollContext abilityRoll(const HexAbility* ability);
    // A defence roll: no dice type, no ability.
    static DiceRollContext defenseRoll();
};
