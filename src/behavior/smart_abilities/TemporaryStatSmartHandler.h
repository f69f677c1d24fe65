// Uses a TEMPORARY_STAT ability: aimed at creatures, like an attack on the
// target; on oneself, for speed while closing in on the target, for defence
// below half health with a valid target, otherwise whenever there is a valid
// target.
#pragma once

#include "behavior/smart_abilities/AttackTargetSmartHandler.h"
#include "behavior/smart_abilities/StatEffectIntent.h"

class TemporaryStatSmartHandler : public SmartAbilityHandler {
public:
    bool tryUse(HexWorld* world, uint64_t creatureId, HexAbility* ability,
                const SmartAbilityContext& context) override;
    static bool wantsSelfBuff(HexWorld* world, uint64_t creatureId, StatEffectIntent::Intent intent);

private:
    AttackTargetSmartHandler attackTarget; // the creature-aimed case
};
