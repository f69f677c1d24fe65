// Raises the nearest acceptable item near a creature that has a target: the
// nearby valid item closest in 3-D distance (lower id on a tie) that the
// use check accepts from where the creature stands.
#pragma once

#include "behavior/smart_abilities/SmartAbilityHandler.h"

class HexAbility;

class RaiseCreatureSmartHandler : public SmartAbilityHandler {
public:
    bool tryUse(HexWorld* world, uint64_t creatureId, HexAbility* ability, const SmartAbilityContext& context) override;
};
