// A dice-bonus condition that accepts the rolls of abilities costing mana of
// one colour. Weapon attacks and defence rolls have no ability, so it never
// accepts them.
#pragma once

#include "combat/DiceBonusCondition.h"

class AbilityManaColorCondition : public DiceBonusCondition {
public:
    explicit AbilityManaColorCondition(ManaColor color) : color(color) {}

    bool matches(const DiceRollContext& context) const override;
    std::string describe() const override;
    std::string serialize() const override;
    std::optional<ManaColor> getManaColor() const override { return color; }

private:
    ManaColor color;
};
