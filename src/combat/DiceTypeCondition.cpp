/*
 * Compares the roll's dice type with the condition's own, and names that type for players and for
 * definition text.
 */
#include "combat/DiceTypeCondition.h"

#include "HexFileLoader.h"
#include "combat/DiceRollContext.h"

bool DiceTypeCondition::matches(const DiceRollContext& context) const { return context.diceType == diceType; }

std::string DiceTypeCondition::describe() const {
    switch (diceType) {
    case HexCombatHandler::MEELE_DICE: return "melee attacks";
    case HexCombatHandler::RANGED_DICE: return "ranged attacks";
    case HexCombatHandler::SPELL_DICE: return "magic";
    // A dice type outside these three has no wording and gives an empty text.
    default: return "";
    }
}

std::string DiceTypeCondition::serialize() const { return "APPLIES_TO: " + HexFileLoader::diceTypeToString(diceType); }
