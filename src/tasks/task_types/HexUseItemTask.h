// Use an item where it lies (extraction without a tool ability). Reserves the
// item for its city at creation. It has no place of its own: the city pool
// files it by class only, and the executor finds the item.
// Main thread only.
#pragma once

#include "tasks/HexTask.h"

#include <cstdint>

class HexUseItemTask : public HexTask {
public:
    HexUseItemTask(uint64_t taskClass, uint64_t cityId, uint64_t itemId, HexWorld* world);

    void overrideClaims(uint64_t newClaimId) override;
    std::string getDescription() const override;

    uint64_t itemId; // the item to use where it lies
};
