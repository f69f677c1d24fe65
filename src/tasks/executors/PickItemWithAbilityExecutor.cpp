/*
 * Finds a stock item that gives the creature the wanted ability and has it grab one unit.
 * updateTarget leaves either a target item id or a finished state, and updateState depends on
 * that: it reports a finished state before it touches the item. The choice is made on construction
 * and again at each start, but the claim is made in updateState, so a job that claims the item in
 * between makes this one fail.
 */
#include "tasks/executors/PickItemWithAbilityExecutor.h"

#include "HexWorld.h"
#include "cities/HexCity.h"
#include "cities/HexCityManager.h"
#include "cities/HexCityStockManager.h"
#include "creatures/HexCreature.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "items/HexItemReachabilityCalculator.h"
#include "tasks/HexTaskItemClaimManager.h"
#include "tasks/ItemGrabber.h"
#include "tasks/task_types/HexPickItemWithAbilityTask.h"

PickItemWithAbilityExecutor::PickItemWithAbilityExecutor(uint64_t taskId, uint64_t creatureId, uint64_t cityId,
                                                         HexWorld* world, ResultCallback resultCallback)
    : OnLocationExecutor(taskId, creatureId, cityId, world, std::move(resultCallback)) {
    updateTarget();
}

void PickItemWithAbilityExecutor::start() {
    // Repeated because stock and claims may have changed since construction. It has to come before
    // the base start, which runs updateState with the target chosen here.
    updateTarget();
    OnLocationExecutor::start();
}

void PickItemWithAbilityExecutor::updateTarget() {
    targetItemId = 0;
    const HexPickItemWithAbilityTask* task = getTaskAs<HexPickItemWithAbilityTask>();
    if (task == nullptr) {
        finish(TASK_FAILED);
        return;
    }
    if (findTargetAbilityId(task->abilityTypeId) != 0) {
        finish(TASK_COMPLETED);
        return;
    }
    const uint64_t city = task->getCityId();
    if (city != 0 && world->getCityManager() != nullptr) {
        HexCityStockManager* stock = world->getCityManager()->getCity(city)->getStockManager();
        const HexTaskItemClaimManager* claims = world->getTaskItemClaimManager();
        // Claim id 0 means that no claim in this city holds the item; without a claim manager each
        // item passes.
        const auto unclaimed = [&](uint64_t itemId) {
            return claims == nullptr || claims->getItemClaim(itemId, city) == 0;
        };
        for (const uint64_t type : HexItemLibrary::getInstance()->getItemsWithAbilityType(task->abilityTypeId)) {
            const auto [found, count] = stock->getItemsInStock(type, 1, unclaimed);
            if (!found.empty()) {
                targetItemId = found.front();
                break;
            }
        }
    }
    if (targetItemId == 0) {
        finish(TASK_FAILED);
    }
}

void PickItemWithAbilityExecutor::updateState() {
    const HexPickItemWithAbilityTask* task = getTaskAs<HexPickItemWithAbilityTask>();
    if (taskFinished) {
        report();
        return;
    }
    const HexItem* item = world->getItem(targetItemId);
    const auto [onTile, tile] = HexItemReachabilityCalculator::getItemTile(world, item);
    // The claim comes last in the chain, so an item that is gone or lies on no tile is not
    // claimed.
    if (task == nullptr || item->getProperty(HexItem::VALID) == 0 || !onTile || !claimItem(targetItemId, task)) {
        resultCallback(taskId, TASK_FAILED);
        return;
    }
    const HexCreature* creature = getCreature();
    if (!HexItemReachabilityCalculator::isItemReachable(world, creature, targetItemId)) {
        walkTo(tile);
        return;
    }
    // A refused grab leaves the work unfinished and the rerun below tries again; after a granted
    // one the same rerun leads to the report.
    if (ItemGrabber::grabItem(creature, item, 1, world)) {
        finish(TASK_COMPLETED);
    }
    rerun();
}
