// A dice-bonus condition that accepts every defence roll.
#pragma once

#include "combat/DiceBonusCondition.h"

class DefenseCondition : public DiceBonusCondition {
public:
    bool matches(const DiceRollContext& context) const override;
    std::string describe() const override { return "defense"; }
    std::string serialize() const override { return "APPLIES_TO: DEFENSE"; }
};
