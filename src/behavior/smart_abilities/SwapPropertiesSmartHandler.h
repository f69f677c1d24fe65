// Switches a SWAP_PROPERTIES ability on or off by what its effects are good
// for: an attack type that suits the distance to the target (with a small
// random switch), a defence that goes on below half health and stays on
// while there is a target, or speed when the target is far or health is low.
#pragma once

#include "behavior/smart_abilities/SmartAbilityHandler.h"
#include "behavior/smart_abilities/StatEffectIntent.h"

class SwapPropertiesSmartHandler : public SmartAbilityHandler {
public:
    bool tryUse(HexWorld* world, uint64_t creatureId, HexAbility* ability,
                const SmartAbilityContext& context) override;
    // Whether the swap should be on now.
    static bool wantsActive(HexWorld* world, uint64_t creatureId, const HexAbility* ability,
                            const StatEffectIntent::Classification& classification);
};
