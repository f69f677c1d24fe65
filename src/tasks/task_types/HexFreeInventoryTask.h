// Make room in the creature's inventory for a weight it is about to carry
// (the ingredients of a recipe). The first step of the crafting job. Claims
// and watches nothing, and has no place.
// Main thread only.
#pragma once

#include "tasks/HexTask.h"

#include <cstdint>

class HexFreeInventoryTask : public HexTask {
public:
    HexFreeInventoryTask(uint64_t taskClass, uint64_t cityId, int32_t staminaToFree, HexWorld* world);

    std::string getDescription() const override;

    int32_t staminaToFree; // carried weight the inventory must make room for
};
