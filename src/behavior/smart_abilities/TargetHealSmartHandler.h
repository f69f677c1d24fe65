// Sends a targeted heal (TYPE TARGET_HEAL) to the neediest of the creature
// and its nearby friends: the lowest ratio of the healed resource below 0.6
// that the use check accepts; the creature itself, then lower ids, win ties.
#pragma once

#include "behavior/smart_abilities/SmartAbilityHandler.h"

class HexAbility;
class HexCreature;
class TargetHealAbility;

class TargetHealSmartHandler : public SmartAbilityHandler {
public:
    struct HealTarget {
        HexCreature* creature = nullptr; // none yet
        double ratio = 0.6;              // a candidate must be strictly lower
    };

    bool tryUse(HexWorld* world, uint64_t creatureId, HexAbility* ability, const SmartAbilityContext& context) override;
    // Replaces best with the candidate when it is valid, the user or a friend,
    // strictly needier, and the use check accepts it.
    static void pickBetterTarget(HexWorld* world, uint64_t creatureId, TargetHealAbility* ability,
                                 HexCreature* candidate, HealTarget& best);
};
