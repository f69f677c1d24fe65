// Throws a raise at any cell within 3 columns of the creature's target,
// when the ability has an icon.
#pragma once

#include "behavior/smart_abilities/SmartAbilityHandler.h"

class HexAbility;

class ThrowRaiseSmartHandler : public SmartAbilityHandler {
public:
    bool tryUse(HexWorld* world, uint64_t creatureId, HexAbility* ability, const SmartAbilityContext& context) override;
};
