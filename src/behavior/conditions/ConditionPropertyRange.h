// True while the effective value of one creature property lies between two
// integer bounds, both inclusive.
#pragma once

#include "behavior/conditions/ConditionPropertyCheck.h"

class ConditionPropertyRange : public ConditionPropertyCheck {
public:
    ConditionPropertyRange(HexWorld* world, HexCreature::Property property, int minValue, int maxValue)
        : ConditionPropertyCheck(world, property), minValue(minValue), maxValue(maxValue) {}

    std::string getName() const override { return "ConditionPropertyRange"; }

protected:
    std::pair<int32_t, int32_t> getBounds(const HexCreature&) const override { return {minValue, maxValue}; }

private:
    int32_t minValue;
    int32_t maxValue;
};
