/*
 * Ties a pick-up job to one item. Construction subscribes to the item's deletion and claims the
 * item; a deletion event then leads through the handler to a delayed abort request. Position and
 * description are worked out from the world at each call, so they follow the item when it moves.
 */
#include "tasks/task_types/HexPickItemTask.h"

#include "HexWorld.h"
#include "events/EventSubscription.h"
#include "events/SubscriptionLabel.h"
#include "items/HexItemReachabilityCalculator.h"
#include "tasks/task_types/HexTaskDescription.h"

HexPickItemTask::HexPickItemTask(uint64_t taskClass, uint64_t cityId, uint64_t itemId, int32_t amount,
                                 HexWorld* world)
    : HexTask(PICK_ITEM, taskClass, cityId, world), itemId(itemId), amount(amount) {
    HexTaskTargetWatcher::watch(
        HexEvent::ITEM_DELETED_EVENT, HexEvent::ITEM_ID, itemId,
        [this](HexEvent* event) { processItemDeletedEvent(event); }, subscriptions, subscriptionLabel());
    claimItem(itemId);
}

// Defined here because destroying the subscription list needs the complete EventSubscription type,
// which the header only sees declared.
HexPickItemTask::~HexPickItemTask() = default;

void HexPickItemTask::overrideClaims(uint64_t newClaimId) { moveItemClaim(itemId, newClaimId); }

std::optional<HexCoord> HexPickItemTask::getTaskPos() const {
    const auto [found, tile] = HexItemReachabilityCalculator::getItemTile(world, world->getItem(itemId));
    return found ? std::optional<HexCoord>(tile) : std::nullopt;
}

std::string HexPickItemTask::getDescription() const {
    return "Pick " + HexTaskDescription::itemName(world, itemId) + HexTaskDescription::itemTileSuffix(world, itemId);
}

void HexPickItemTask::processItemDeletedEvent(HexEvent*) {
    // The new handle joins the list that already holds the item watch, so destroying the task also
    // cancels a pending request.
    HexTaskTargetWatcher::scheduleAbortRequest(id, subscriptions);
}
