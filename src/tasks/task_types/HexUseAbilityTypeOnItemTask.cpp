/*
 * Ties an ability use to one item, which it claims at construction. Two events can end the task:
 * deletion, which schedules the abort request at once, and removal, which does so only if the item
 * is found off the terrain. Both handlers append to the same subscription list as the watches
 * themselves.
 */
#include "tasks/task_types/HexUseAbilityTypeOnItemTask.h"

#include "HexWorld.h"
#include "events/EventSubscription.h"
#include "events/SubscriptionLabel.h"
#include "items/HexItem.h"
#include "items/HexItemReachabilityCalculator.h"
#include "tasks/task_types/HexTaskDescription.h"

HexUseAbilityTypeOnItemTask::HexUseAbilityTypeOnItemTask(uint64_t taskClass, uint64_t cityId, uint64_t abilityTypeId,
                                                         uint64_t itemId, HexWorld* world)
    : HexTask(USE_ABILITY_TYPE_ON_ITEM, taskClass, cityId, world), abilityTypeId(abilityTypeId), itemId(itemId) {
    HexTaskTargetWatcher::watch(
        HexEvent::ITEM_DELETED_EVENT, HexEvent::ITEM_ID, itemId,
        [this](HexEvent* event) { processItemDeletedEvent(event); }, subscriptions, subscriptionLabel());
    // A separate watch is needed because an item put into a container still exists, so a deletion
    // watch alone would not notice that it has left the terrain.
    HexTaskTargetWatcher::watch(
        HexEvent::ITEM_REMOVED_EVENT, HexEvent::ITEM_ID, itemId,
        [this](HexEvent* event) { processItemRemovedEvent(event); }, subscriptions, subscriptionLabel());
    claimItem(itemId);
}

HexUseAbilityTypeOnItemTask::~HexUseAbilityTypeOnItemTask() = default;

void HexUseAbilityTypeOnItemTask::overrideClaims(uint64_t newClaimId) { moveItemClaim(itemId, newClaimId); }

// Follows containers, so an item that was put into a chest still gives a position during the delay
// before the abort request, while the description then leaves its position out.
std::optional<HexCoord> HexUseAbilityTypeOnItemTask::getTaskPos() const {
    const auto [found, tile] = HexItemReachabilityCalculator::getItemTile(world, world->getItem(itemId));
    return found ? std::optional<HexCoord>(tile) : std::nullopt;
}

std::string HexUseAbilityTypeOnItemTask::getDescription() const {
    return "Use ability " + HexTaskDescription::abilityName(abilityTypeId) + " on item " +
           HexTaskDescription::itemName(world, itemId) + HexTaskDescription::itemTerrainSuffix(world, itemId);
}

void HexUseAbilityTypeOnItemTask::processItemDeletedEvent(HexEvent*) {
    HexTaskTargetWatcher::scheduleAbortRequest(id, subscriptions);
}

void HexUseAbilityTypeOnItemTask::processItemRemovedEvent(HexEvent*) {
    // An item moved from one tile to another is removed and placed again; the
    // work goes on wherever it lies.
    if (world->getItem(itemId)->getLocationType() == HexItem::ON_TERRAIN) {
        // What counts is where the item lies when the event is handled: moved from one tile to
        // another it passes here, moved into a container it does not.
        return;
    }
    HexTaskTargetWatcher::scheduleAbortRequest(id, subscriptions);
}
