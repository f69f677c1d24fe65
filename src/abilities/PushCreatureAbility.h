// The push ability kind (TYPE PUSH_CREATURE): shoves a creature standing next
// to the user one column away, straight away from the user or, when that
// column is taken, to either side of it; the push keeps the creature's
// height.
//
// Main thread only.
#pragma once

#include "HexFileLoader.h"
#include "abilities/HexAbility.h"

#include <cstdint>

class HexAbilityLibrary;
class HexCreature;

class PushCreatureAbility : public HexAbility {
public:
    // effectId: played on the pushed creature; 0 none.
    PushCreatureAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                        uint64_t iconId, uint64_t instanceId, uint64_t effectId);

    // Reads a PUSH_CREATURE definition (EFFECT) and registers its factory.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    uint64_t getEffectId() const { return effectId; }

protected:
    // 0 when the target is within melee reach of the user, else 12.
    ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                          uint64_t targetId) override;
    // Requests a one-column phase move of the target.
    void execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId) override;

private:
    // The target's cell, or the end of the step it is taking.
    static HexCoord placeOf(const HexCreature* target);

    uint64_t effectId;
};
