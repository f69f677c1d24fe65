// Heals oneself (TYPE HEAL) when the healed resource is below half full.
#pragma once

#include "behavior/smart_abilities/SmartAbilityHandler.h"

class HexAbility;

class SelfHealSmartHandler : public SmartAbilityHandler {
public:
    bool tryUse(HexWorld* world, uint64_t creatureId, HexAbility* ability, const SmartAbilityContext& context) override;
};
