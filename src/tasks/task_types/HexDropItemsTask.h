// Put an item (or some of a stack) down on a given tile. Reserves the item for
// its city at creation; a missing item is the drop executor's matter, so the
// task does not watch it.
// Main thread only.
#pragma once

#include "tasks/HexTask.h"

#include <cstdint>

class HexDropItemsTask : public HexTask {
public:
    HexDropItemsTask(uint64_t taskClass, uint64_t cityId, uint64_t itemId, int32_t amount, HexCoord targetPos,
                     HexWorld* world);

    void overrideClaims(uint64_t newClaimId) override;
    std::optional<HexCoord> getTaskPos() const override { return targetPos; }
    std::string getDescription() const override;

    uint64_t itemId;    // the item to put down
    int32_t amount;     // how many of it
    HexCoord targetPos; // the tile to put it on
};
