// Uses a beam or raise cast in the facing direction when the creature's
// valid target stands on its level at most 8 columns away; the request
// carries the target id and no position.
#pragma once

#include "behavior/smart_abilities/SmartAbilityHandler.h"

class HexAbility;

class FacingAbilitySmartHandler : public SmartAbilityHandler {
public:
    bool tryUse(HexWorld* world, uint64_t creatureId, HexAbility* ability, const SmartAbilityContext& context) override;
};
