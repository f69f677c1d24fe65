// Pick up an item (a stack, or part of it) into the creature's inventory or a
// given container slot. Reserves the item for its city at creation and
// watches it: when the item is deleted the task asks for its own abort 20
// ticks later. Built by many city creators and by creature behaviours; the
// pick executor reads every field.
// Main thread only.
#pragma once

#include "tasks/HexTask.h"
#include "tasks/task_types/HexTaskTargetWatcher.h"

#include <cstdint>

class HexPickItemTask : public HexTask {
public:
    HexPickItemTask(uint64_t taskClass, uint64_t cityId, uint64_t itemId, int32_t amount, HexWorld* world);
    ~HexPickItemTask() override;

    void overrideClaims(uint64_t newClaimId) override;
    // The tile on which the item lies, following containers outward.
    std::optional<HexCoord> getTaskPos() const override;
    std::string getDescription() const override;

    void processItemDeletedEvent(HexEvent* event);

    uint64_t itemId;                // the item (stack) to pick up
    int32_t amount;                 // the most taken from the stack
    uint64_t targetContainerId = 0; // container it goes into; 0: the creature's inventory, slot chosen there
    int32_t targetSlot = -1;        // slot of targetContainerId
    int32_t wantedCount = 0;        // above 0: done once the inventory holds this many of wantedItemTypeId
    uint64_t wantedItemTypeId = 0;  // item type counted for wantedCount

private:
    HexTaskTargetWatcher::Subscriptions subscriptions; // the item watch, then one per pending abort request
};
