/*
 * Claims one item on construction and moves that claim when overrideClaims brings a new claim id.
 */
#include "tasks/task_types/HexUseItemTask.h"

#include "HexWorld.h"
#include "tasks/task_types/HexTaskDescription.h"

HexUseItemTask::HexUseItemTask(uint64_t taskClass, uint64_t cityId, uint64_t itemId, HexWorld* world)
    : HexTask(USE_ITEM, taskClass, cityId, world), itemId(itemId) {
    claimItem(itemId);
}

void HexUseItemTask::overrideClaims(uint64_t newClaimId) { moveItemClaim(itemId, newClaimId); }

// The name is looked up by id on each call.
std::string HexUseItemTask::getDescription() const { return "Use " + HexTaskDescription::itemName(world, itemId); }
