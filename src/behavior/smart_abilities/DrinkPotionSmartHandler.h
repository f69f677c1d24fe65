// Drinks a potion (TYPE HEAL_CONSUMABLE) when one of the resources it
// restores is below 0.4 full; only the first such resource in the potion's
// list is considered.
#pragma once

#include "behavior/smart_abilities/SmartAbilityHandler.h"

class HexAbility;
class HexCreature;
class HealConsumableAbility;

class DrinkPotionSmartHandler : public SmartAbilityHandler {
public:
    bool tryUse(HexWorld* world, uint64_t creatureId, HexAbility* ability, const SmartAbilityContext& context) override;
    // Any restored resource of the creature is below 0.4 full.
    static bool needsPotion(const HexCreature* creature, const HealConsumableAbility* potion);
};
