// Strikes back (TYPE MULTI_TARGET_ATTACK) once at least two of the creatures
// that attacked the user are alive and within its reach.
#pragma once

#include "behavior/smart_abilities/SmartAbilityHandler.h"

class HexAbility;

class MultiTargetAttackSmartHandler : public SmartAbilityHandler {
public:
    bool tryUse(HexWorld* world, uint64_t creatureId, HexAbility* ability, const SmartAbilityContext& context) override;
};
