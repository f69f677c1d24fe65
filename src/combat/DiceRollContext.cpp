/*
 * Fills the contexts that dice bonuses are tested against; weapon and defence rolls count each
 * bonus once.
 */
#include "combat/DiceRollContext.h"

#include "abilities/HexAbility.h"

DiceRollContext DiceRollContext::weaponAttack(HexCombatHandler::DiceType diceType) {
    return DiceRollContext{false, diceType, nullptr, 1};
}

// The ability is read here, so it must not be null, and the context keeps only the bare pointer,
// so the ability must outlive it.
DiceRollContext DiceRollContext::abilityRoll(const HexAbility* ability) {
    return DiceRollContext{false, ability->getDiceType(), ability, ability->getDiceMultiplier()};
}

DiceRollContext DiceRollContext::defenseRoll() { return DiceRollContext{true, HexCombatHandler::NO_DICE, nullptr, 1}; }
