// The stat effect a passive ability gives whichever creature holds it: on
// ABILITY_UPDATE_EVENT for the ability, a creature that now has the ability
// among its current abilities and is not yet the owner receives the effect
// under the ability's id and becomes the owner; an owner that no longer has
// it loses the effect. An effect an earlier owner received stays with it.
// Destroying this record takes the effect off the owner.
//
// Shared by the passive kinds that carry one lasting effect (PASSIVE_STAT,
// DICE_BONUS). Main thread only.
#pragma once

#include "abilities/AbilityOwnerTracker.h"
#include "creatures/HexCreature.h"

#include <cstdint>

class HexEvent;
class HexWorld;

class HeldStatEffect {
public:
    // Subscribes to the ability's updates at once.
    HeldStatEffect(HexWorld* world, uint64_t abilityId, const HexCreature::StatEffect& effect);
    ~HeldStatEffect();
    HeldStatEffect(const HeldStatEffect&) = delete;
    HeldStatEffect& operator=(const HeldStatEffect&) = delete;

    // Owner tracking for the creature the update names.
    void processAbilityUpdateEvent(HexEvent* event) { owner.processAbilityUpdateEvent(event); }

    uint64_t getOwnerId() const { return owner.getOwnerId(); }
    const HexCreature::StatEffect& getStatEffect() const { return effect; }

private:
    HexWorld* world;     // not owned; null leaves the effect with no one
    uint64_t abilityId;  // source id of the effect
    HexCreature::StatEffect effect;
    AbilityOwnerTracker owner; // the creature carrying the effect
};
