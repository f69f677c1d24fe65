// Use an ability of a given type on an item where it lies (chop a tree,
// harvest a corpse). Reserves the item for its city at creation and watches
// it: when the item is deleted, or leaves the terrain for a container, the
// task asks for its own abort 20 ticks later.
// Main thread only.
#pragma once

#include "tasks/HexTask.h"
#include "tasks/task_types/HexTaskTargetWatcher.h"

#include <cstdint>

class HexUseAbilityTypeOnItemTask : public HexTask {
public:
    HexUseAbilityTypeOnItemTask(uint64_t taskClass, uint64_t cityId, uint64_t abilityTypeId, uint64_t itemId,
                                HexWorld* world);
    ~HexUseAbilityTypeOnItemTask() override;

    void overrideClaims(uint64_t newClaimId) override;
    // The tile on which the item lies, following containers outward.
    std::optional<HexCoord> getTaskPos() const override;
    std::string getDescription() const override;

    void processItemDeletedEvent(HexEvent* event);
    // Only an item that no longer lies on terrain counts as gone.
    void processItemRemovedEvent(HexEvent* event);

    uint64_t abilityTypeId; // the ability type to use
    uint64_t itemId;        // the item it is used on

private:
    HexTaskTargetWatcher::Subscriptions subscriptions; // the two item watches, then one per pending abort request
};
