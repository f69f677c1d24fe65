// A jump (TYPE JUMP): a use asks the movement handler for one special step in
// the direction the user faces, climbing up to the ability's maximum step
// height. Whether and where the creature lands is the movement handler's
// decision; the path finder reads the height to plan jumps. The target of a
// use is ignored: only the cooldown and the costs can refuse it.
#pragma once

#include "HexFileLoader.h"
#include "abilities/HexAbility.h"

#include <cstdint>

class HexAbilityLibrary;

class JumpAbility : public HexAbility {
public:
    JumpAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup, uint64_t iconId,
                uint64_t instanceId, int32_t maxStepHeight);

    // Reads a JUMP definition (MAX_HEIGHT, 0 when absent) and registers its factory.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    int32_t getMaxStepHeight() const { return maxStepHeight; }

protected:
    void execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId) override;

private:
    int32_t maxStepHeight; // greatest height the jump may climb, in levels
};
