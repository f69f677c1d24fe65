/*
 * Ties a task to one item: the constructor records whether it stacks and its type, subscribes to
 * its deletion and claims it, and the deletion handler turns that event into an abort request.
 */
#include "tasks/task_types/HexUseItemOnTerrainTask.h"

#include "HexWorld.h"
#include "events/EventSubscription.h"
#include "events/SubscriptionLabel.h"
#include "items/HexItem.h"
#include "tasks/task_types/HexTaskDescription.h"

HexUseItemOnTerrainTask::HexUseItemOnTerrainTask(uint64_t taskClass, uint64_t cityId, uint64_t itemId,
                                                 HexCoord targetPos, HexWorld* world)
    : HexTask(USE_ITEM_ON_TERRAIN, taskClass, cityId, world), itemId(itemId), targetPos(targetPos) {
    const HexItem* item = world->getItem(itemId);
    // A maximum stack size of 1 gives false, 2 or more gives true.
    useAnyOfType = item->getProperty(HexItem::MAX_STACK_SIZE) > 1;
    itemTypeId = HexTaskDescription::itemTypeId(item);
    // The callback captures this, so it must not run once the task is gone.
    HexTaskTargetWatcher::watch(
        HexEvent::ITEM_DELETED_EVENT, HexEvent::ITEM_ID, itemId,
        [this](HexEvent* event) { processItemDeletedEvent(event); }, subscriptions, subscriptionLabel());
    claimItem(itemId);
}

HexUseItemOnTerrainTask::~HexUseItemOnTerrainTask() = default;

void HexUseItemOnTerrainTask::overrideClaims(uint64_t newClaimId) { moveItemClaim(itemId, newClaimId); }

std::string HexUseItemOnTerrainTask::getDescription() const {
    return "Use " + HexTaskDescription::itemName(world, itemId) + " at " + targetPos.toStr();
}

void HexUseItemOnTerrainTask::processItemDeletedEvent(HexEvent*) {
    // Passes the task's id on instead of aborting here, inside the event callback.
    HexTaskTargetWatcher::scheduleAbortRequest(id, subscriptions);
}
