// An ability that cannot be used: while a creature has it among its current
// abilities (its own or an equipped item's), the creature carries one stat
// effect under the ability's id, and loses it when it no longer has it. It
// serves the PASSIVE_STAT definitions and the implicit passive-statistic
// types the item library makes (an item's DEFENSE_BONUS).
//
// Main thread only: it learns its owner from ABILITY_UPDATE_EVENT.
#pragma once

#include "HexFileLoader.h"
#include "abilities/HeldStatEffect.h"
#include "abilities/HexAbility.h"
#include "creatures/HexCreature.h"

#include <cstdint>

class HexAbilityLibrary;
class HexEvent;

class PassiveStatAbility : public HexAbility {
public:
    // The status icon id stands between the icon id and the instance id.
    PassiveStatAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                       uint64_t iconId, uint64_t statusIconId, uint64_t instanceId, HexCreature::Property property,
                       HexCreature::StatEffectType effectType, int32_t value);
    // The held effect leaves its owner with the ability, so a destroyed
    // ability leaves none behind.
    ~PassiveStatAbility() override;

    // Reads a PASSIVE_STAT definition and registers its factory.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    // Takes the creature as owner when it has gained the ability, drops the
    // effect when its owner has lost it.
    void processAbilityUpdateEvent(HexEvent* event) { held.processAbilityUpdateEvent(event); }

    uint64_t getOwnerId() const { return held.getOwnerId(); }
    // The effect the owner carries.
    const HexCreature::StatEffect& getStatEffect() const { return held.getStatEffect(); }

protected:
    ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                          uint64_t targetId) override;

private:
    // Property, effect type, value (a dice-bonus id for STAT_DICE_BONUS) and
    // status icon (0 none), without start or end tick.
    HeldStatEffect held;
};
