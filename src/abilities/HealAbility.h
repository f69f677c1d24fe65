// An ability with which the user heals one property of itself (TYPE HEAL) by
// a dice roll, showing the amount as a floating number and playing an effect.
// The target of a use is ignored: the executor always heals itself, and only
// the cooldown and the costs can refuse it.
#pragma once

#include "HexFileLoader.h"
#include "abilities/HexAbility.h"
#include "creatures/HexCreature.h"

#include <cstdint>

class HexAbilityLibrary;

class HealAbility : public HexAbility {
public:
    HealAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup, uint64_t iconId,
                uint64_t instanceId, HexCreature::Property healedProperty, uint64_t healRollId,
                uint64_t textEffectId, uint64_t effectId);

    // Reads a HEAL definition and registers its factory: HEAL_VALUE (the
    // roll), PROPERTY (default CURRENT_HEALTH), TEXT_EFFECT and EFFECT.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    // The property after a heal: the sum in 64 bits, clamped to the 32-bit
    // range, so a large roll on a large value never wraps round. Shared by
    // the heal kinds.
    static int32_t addHeal(int32_t before, int32_t amount);

    HexCreature::Property getHealedProperty() const { return healedProperty; }
    uint64_t getHealRollId() const { return healRollId; }

protected:
    // Adds the roll (with the user's dice bonuses) to the property as rolled,
    // a negative roll lowering it.
    void execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId) override;

private:
    HexCreature::Property healedProperty;
    uint64_t healRollId;   // dice-roll id of the amount
    uint64_t textEffectId; // shows the amount; 0 none
    uint64_t effectId;     // played on the user; 0 none
};
