// Use an ability of a given type on a tile (dig, mine, till). Claims and
// watches nothing.
// Main thread only.
#pragma once

#include "tasks/HexTask.h"

#include <cstdint>

class HexUseAbilityTypeOnTerrainTask : public HexTask {
public:
    HexUseAbilityTypeOnTerrainTask(uint64_t taskClass, uint64_t cityId, uint64_t abilityTypeId, HexCoord targetPos,
                                   HexWorld* world);

    std::optional<HexCoord> getTaskPos() const override { return targetPos; }
    std::string getDescription() const override;

    uint64_t abilityTypeId; // the ability type to use
    HexCoord targetPos;     // the tile it is used on
};
