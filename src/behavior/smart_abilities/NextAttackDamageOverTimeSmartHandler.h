// Arms the next attack (TYPE NEXT_ATTACK_DAMAGE_OVER_TIME) when the creature
// has a target and fights with the attack type the ability arms.
#pragma once

#include "behavior/smart_abilities/SmartAbilityHandler.h"

class HexAbility;

class NextAttackDamageOverTimeSmartHandler : public SmartAbilityHandler {
public:
    bool tryUse(HexWorld* world, uint64_t creatureId, HexAbility* ability, const SmartAbilityContext& context) override;
};
