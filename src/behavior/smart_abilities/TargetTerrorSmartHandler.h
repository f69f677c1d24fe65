// Terrifies one of the attackers of a creature that is nearly alone: with at
// least 3 hostile creatures within 4 (2-D distance plus height difference)
// that target it or a friend of it, and at most 1 friend near, it picks at
// random among those not yet terrified by this ability that the use check
// accepts.
#pragma once

#include "behavior/smart_abilities/SmartAbilityHandler.h"

#include <vector>

class HexAbility;
class HexCreature;

class TargetTerrorSmartHandler : public SmartAbilityHandler {
public:
    bool tryUse(HexWorld* world, uint64_t creatureId, HexAbility* ability, const SmartAbilityContext& context) override;
    // The creature targets the user, or a valid friend of the user.
    static bool isAttackingSide(HexWorld* world, const HexCreature* user, const HexCreature* creature);

private:
    // The creatures near, in the order of the context's ids, each found in
    // one batch and its data asked for ahead of the walk; a gone one is the
    // invalid creature. Valid until the next call on the thread.
    static const std::vector<HexCreature*>& lookUpNearby(HexWorld* world, const SmartAbilityContext& context);
};
