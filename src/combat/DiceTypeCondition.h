// A dice-bonus condition that accepts the rolls of one kind of dice (melee,
// ranged or spell). Defence rolls have no dice type, so it never accepts one.
#pragma once

#include "combat/DiceBonusCondition.h"

class DiceTypeCondition : public DiceBonusCondition {
public:
    explicit DiceTypeCondition(HexCombatHandler::DiceType diceType) : diceType(diceType) {}

    bool matches(const DiceRollContext& context) const override;
    std::string describe() const override;
    std::string serialize() const override;
    std::optional<HexCombatHandler::DiceType> getDiceType() const override { return diceType; }

private:
    HexCombatHandler::DiceType diceType;
};
