// Craft a recipe, by hand or at a station item (a workbench, an oven). Claims
// and watches nothing: a station that is destroyed or carried away leaves the
// task without a place, and the craft executor decides what then happens.
// Main thread only.
#pragma once

#include "tasks/HexTask.h"

#include <cstdint>

class HexCraftTask : public HexTask {
public:
    HexCraftTask(uint64_t taskClass, uint64_t cityId, uint64_t stationItemId, uint64_t craftAbilityId,
                 uint64_t craftingId, HexWorld* world);

    // The station's tile; empty when crafting by hand or the station lies on no tile.
    std::optional<HexCoord> getTaskPos() const override;
    std::string getDescription() const override;

    uint64_t stationItemId;  // the station item; 0 when crafting by hand
    uint64_t craftAbilityId; // the station's ability instance that crafts; 0 for none
    uint64_t craftingId;     // the recipe
};
