/*
 * Ties an item, an amount and a tile into a task that holds a claim on the item from construction
 * on.
 */
#include "tasks/task_types/HexDropItemsTask.h"

#include "HexWorld.h"
#include "tasks/task_types/HexTaskDescription.h"

HexDropItemsTask::HexDropItemsTask(uint64_t taskClass, uint64_t cityId, uint64_t itemId, int32_t amount,
                                   HexCoord targetPos, HexWorld* world)
    : HexTask(DROP_ITEM, taskClass, cityId, world), itemId(itemId), amount(amount), targetPos(targetPos) {
    claimItem(itemId);
}

// Moves the claim made in the constructor; it covers the item id, not the amount.
void HexDropItemsTask::overrideClaims(uint64_t newClaimId) { moveItemClaim(itemId, newClaimId); }

std::string HexDropItemsTask::getDescription() const {
    return "Drop " + HexTaskDescription::itemName(world, itemId) + " at " + targetPos.toStr();
}
