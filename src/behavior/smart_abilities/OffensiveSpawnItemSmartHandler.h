// Throws items that hurt whoever steps on them (TYPE SPAWN_ITEM whose item
// carries a STEP_DAMAGE_OVER_TIME ability) near the creature's target, never
// where they would cover a friend or the creature itself; only abilities
// with an icon.
#pragma once

#include "behavior/smart_abilities/SmartAbilityHandler.h"

class HexAbility;
class SpawnItemAbility;

class OffensiveSpawnItemSmartHandler : public SmartAbilityHandler {
public:
    bool tryUse(HexWorld* world, uint64_t creatureId, HexAbility* ability, const SmartAbilityContext& context) override;
    // The spawned item type carries an ability of kind STEP_DAMAGE_OVER_TIME.
    static bool spawnsHarmfulItem(const SpawnItemAbility* ability);
};
