// A phase (TYPE PHASE): a use asks the movement handler to move the user up
// to a number of columns straight ahead, in the direction it faces, to the
// farthest free cell the handler accepts. The target of a use is ignored:
// only the cooldown and the costs can refuse it, and a move the handler
// refuses does not give the costs back.
#pragma once

#include "HexFileLoader.h"
#include "abilities/HexAbility.h"

#include <cstdint>

class HexAbilityLibrary;

class PhaseAbility : public HexAbility {
public:
    PhaseAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup, uint64_t iconId,
                 uint64_t instanceId, int32_t distance);

    // Reads a PHASE definition (DISTANCE, 0 when absent) and registers its factory.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    int32_t getDistance() const { return distance; }

protected:
    void execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId) override;

private:
    int32_t distance; // greatest number of columns moved
};
