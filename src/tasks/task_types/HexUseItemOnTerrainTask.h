// Use an item on a tile (planting a seed). Reserves the item for its city at
// creation and watches it: when the item is deleted the task asks for its own
// abort 20 ticks later. For a stackable item the executor may use any item of
// the same type from the creature's inventory instead.
// Main thread only.
#pragma once

#include "tasks/HexTask.h"
#include "tasks/task_types/HexTaskTargetWatcher.h"

#include <cstdint>

class HexUseItemOnTerrainTask : public HexTask {
public:
    // Reads the item's stack size and type now, so both survive the item.
    HexUseItemOnTerrainTask(uint64_t taskClass, uint64_t cityId, uint64_t itemId, HexCoord targetPos,
                            HexWorld* world);
    ~HexUseItemOnTerrainTask() override;

    void overrideClaims(uint64_t newClaimId) override;
    std::optional<HexCoord> getTaskPos() const override { return targetPos; }
    std::string getDescription() const override;

    void processItemDeletedEvent(HexEvent* event);

    uint64_t itemId;           // the item to use
    bool useAnyOfType = false; // the item stacks: any item of itemTypeId in the inventory will do
    uint64_t itemTypeId = 0;   // the item's type at creation
    HexCoord targetPos;        // the tile on which the item is used

private:
    HexTaskTargetWatcher::Subscriptions subscriptions; // the item watch, then one per pending abort request
};
