// Uses an attack-like ability (thrown beams, targeted and damage-over-time
// attacks) at the creature's valid target, when the ability has an icon.
#pragma once

#include "behavior/smart_abilities/SmartAbilityHandler.h"

class HexAbility;

class AttackTargetSmartHandler : public SmartAbilityHandler {
public:
    bool tryUse(HexWorld* world, uint64_t creatureId, HexAbility* ability, const SmartAbilityContext& context) override;
};
