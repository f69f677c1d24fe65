// True while the effective value of one creature property lies between two
// fractions of a reference: the effective maximum of its group for a ticking
// property (current health against max health), otherwise the property's own
// base value. Each bound is truncated toward zero.
#pragma once

#include "behavior/conditions/ConditionPropertyCheck.h"

class ConditionPropertyRatioRange : public ConditionPropertyCheck {
public:
    ConditionPropertyRatioRange(HexWorld* world, HexCreature::Property property, double minRatio, double maxRatio)
        : ConditionPropertyCheck(world, property), minRatio(minRatio), maxRatio(maxRatio) {}

    std::string getName() const override { return "ConditionPropertyRatioRange"; }

protected:
    std::pair<int32_t, int32_t> getBounds(const HexCreature& creature) const override;

private:
    double minRatio;
    double maxRatio;
};
