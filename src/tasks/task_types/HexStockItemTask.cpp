/*
 * Keeps the pairing of an item with a stock tile for a stocking job. The item side is claimed and
 * watched for deletion, and can be switched to another item; the tile side is either fixed from
 * outside or drawn at random from the city's stock tiles. The re-choosing methods differ only in
 * which tiles they exclude, and all go through chooseStockTile, which sets tile and container
 * together.
 */
#include "tasks/task_types/HexStockItemTask.h"

#include "HexWorld.h"
#include "cities/HexCity.h"
#include "cities/HexCityManager.h"
#include "cities/HexCityStockManager.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/SubscriptionLabel.h"
#include "items/HexItemLibrary.h"
#include "items/HexItemReachabilityCalculator.h"
#include "tasks/HexTaskItemClaimManager.h"
#include "tasks/ItemGrabber.h"
#include "tasks/task_types/HexTaskDescription.h"

// The type is read once, while the item is at hand, so the description and the tile choice do not
// depend on the item still existing later.
HexStockItemTask::HexStockItemTask(uint64_t taskClass, uint64_t cityId, uint64_t itemId, int32_t amount,
                                   HexWorld* world)
    : HexTask(STOCK_ITEM, taskClass, cityId, world), itemId(itemId),
      itemTypeId(HexTaskDescription::itemTypeId(world->getItem(itemId))), amount(amount) {
    watchItem();
    claimItem(itemId);
}

HexStockItemTask::~HexStockItemTask() = default;

void HexStockItemTask::watchItem() {
    // Assigning the handle replaces the earlier one, so after a switch only the current item is
    // watched.
    itemDeletedSubscription = EventHandler::subscribeToFilteredEvent<unsigned long long>(
        HexEvent::ITEM_DELETED_EVENT, HexEvent::ITEM_ID, itemId,
        [this](HexEvent* event) { processItemDeletedEvent(event); }, subscriptionLabel());
}

void HexStockItemTask::overrideClaims(uint64_t newClaimId) { moveItemClaim(itemId, newClaimId); }

std::optional<HexCoord> HexStockItemTask::getTaskPos() const {
    const auto [found, tile] = HexItemReachabilityCalculator::getItemTile(world, world->getItem(itemId));
    return found ? std::optional<HexCoord>(tile) : std::nullopt;
}

std::string HexStockItemTask::getDescription() const {
    return "Stock " + HexItemLibrary::getInstance()->getItemName(itemTypeId) + " at " + targetPos.toStr();
}

void HexStockItemTask::setFixedTarget(const HexCoord& pos) {
    targetPos = pos;
    hasTarget = true;
    fixedTarget = true;
    targetContainerId = ItemGrabber::getTargetContainer(targetPos, world);
}

bool HexStockItemTask::chooseStockTile(HexWorld* world, const std::set<HexCoord>& excluded) {
    HexCityManager* cities = world->getCityManager();
    if (cities == nullptr) return false;
    const std::optional<HexCoord> tile =
        cities->getCity(cityId)->getStockManager()->getRandomStockTile(itemTypeId, excluded);
    // On failure nothing has been written yet, so a target chosen earlier stays as it was.
    if (!tile) return false;
    hasTarget = true;
    targetPos = *tile;
    targetContainerId = ItemGrabber::getTargetContainer(targetPos, world);
    return true;
}

bool HexStockItemTask::updateTarget(HexWorld* world) {
    if (hasTarget) {
        // The container is looked up again because it may have been placed or taken away since the
        // tile was chosen.
        targetContainerId = ItemGrabber::getTargetContainer(targetPos, world);
        return true;
    }
    return chooseStockTile(world, discardedStockTiles);
}

bool HexStockItemTask::discardStockTile(HexWorld* world) {
    if (fixedTarget) return false;
    // The tile must join the discarded set before the choice, or the same tile could be drawn
    // again.
    discardedStockTiles.insert(targetPos);
    return chooseStockTile(world, discardedStockTiles);
}

bool HexStockItemTask::chooseAnotherStockTile(HexWorld* world) {
    if (fixedTarget) return true;
    // Works on a copy so that the current tile is excluded just this once: with A discarded and B
    // the target, A and B are both barred now, but a later choice may return B.
    std::set<HexCoord> excluded = discardedStockTiles;
    excluded.insert(targetPos);
    return chooseStockTile(world, excluded);
}

void HexStockItemTask::retargetItem(uint64_t newItemId) {
    if (HexTaskItemClaimManager* claims = world->getTaskItemClaimManager()) {
        // The old claim has to be released while itemId still names the old item. The new claim
        // uses the same claimId, so a claim moved under a multi task stays there.
        claims->clearItemClaim(itemId, cityId, claimId);
        claims->claimItem(newItemId, cityId, claimId);
    }
    itemId = newItemId;
    // Must follow the assignment, since watchItem subscribes for whatever itemId holds.
    watchItem();
}

// A carried item of the type may stand in for a deleted one, so in that mode
// a deletion is no reason to give up.
void HexStockItemTask::processItemDeletedEvent(HexEvent*) {
    if (stockCarriedOfType) return;
    HexTaskTargetWatcher::scheduleAbortRequest(id, abortSubscriptions);
}
