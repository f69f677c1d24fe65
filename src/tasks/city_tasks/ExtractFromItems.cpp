/*
 * Collects reported items in a distance-ordered queue and turns them into multi-step jobs. A
 * crawler report is filtered by place and queued; a pass then empties the queue, job by job. An
 * item moves from waiting to held when its use task is made, and is released when that task ends,
 * so the candidates object is the state shared by reports, passes and task endings.
 */
#include "tasks/city_tasks/ExtractFromItems.h"

#include "HexWorld.h"
#include "cities/HexCity.h"
#include "cities/HexCityFurnitureManager.h"
#include "cities/HexCityManager.h"
#include "cities/HexCityStockManager.h"
#include "events/EventSubscription.h"
#include "items/HexItem.h"
#include "tasks/HexCityTaskManager.h"
#include "tasks/HexTaskManager.h"
#include "tasks/task_types/HexMultiTask.h"
#include "tasks/task_types/HexPickItemWithAbilityTask.h"
#include "tasks/task_types/HexUseAbilityTypeOnItemTask.h"
#include "tasks/task_types/HexUseItemTask.h"

#include <optional>
#include <vector>

ExtractFromItems::ExtractFromItems(uint64_t itemListId, uint64_t abilityTypeId, bool furniture, uint64_t taskClass,
                                   HexWorld* world, uint64_t cityId, HexCityTaskManager* cityTaskManager)
    : itemListId(itemListId), abilityTypeId(abilityTypeId), furniture(furniture), taskClass(taskClass), world(world),
      cityId(cityId), cityTaskManager(cityTaskManager) {
    HexCity* city = world->getCityManager()->getCity(cityId);
    stockManager = city->getStockManager();
    furnitureManager = city->getFurnitureManager();
    watchCrawledItems(world, cityId, itemListId,
                      [this](uint64_t itemId, int32_t distance) { processCrawlerItem(itemId, distance); });
    startPasses(PASS_PERIOD);
}

void ExtractFromItems::processCrawlerItem(uint64_t itemId, int32_t distance) {
    if (candidates.isKnownOrHeld(itemId)) {
        return;
    }
    const HexItem* item = world->getItem(itemId);
    const std::optional<HexCoord> tile = looseItemTile(world, cityId, item);
    if (!tile) {
        return;
    }
    // Items rejected here are not recorded, so a later report checks their place afresh, for
    // example after they were moved.
    if (furniture) {
        const auto itemType = static_cast<uint64_t>(item->getProperty(HexItem::TYPE));
        if (stockManager->isOnStockPos(itemType, *tile)) {
            return;
        }
        // A container on any stock tile holds the stock: it is where it belongs.
        const bool placed = item->getProperty(HexItem::CONTAINER_SIZE) == 0
                                ? furnitureManager->isOnFurniturePos(itemType, *tile)
                                : stockManager->isStockTile(*tile);
        if (placed) {
            return;
        }
    }
    candidates.add(itemId, distance);
}

void ExtractFromItems::processTickUpdateEvent(HexEvent* /*event*/) {
    createTasks();
}

void ExtractFromItems::createTasks() {
    if (!checkConditions()) {
        return;
    }
    // Every job consumes at least its first candidate.
    while (!candidates.empty()) {
        createTask();
    }
}

void ExtractFromItems::createTask() {
    if (candidates.empty()) {
        return;
    }
    // Copied before take() runs, because take() erases the queue entry that nearest() refers to.
    const HexCoord first = world->getItem(candidates.nearest())->getPosTerrain();
    // The limit counts candidates looked at, not accepted. With 12 waiting and only the third
    // lying 25 away from the first, the job gets 9 items; the third and the last two stay queued,
    // and the next job centres on that third one.
    const std::vector<uint64_t> taken = candidates.take(MAX_CANDIDATES_PER_JOB, [this, &first](uint64_t itemId) {
        return targetDistance(world->getItem(itemId)->getPosTerrain(), first) < JOB_RADIUS;
    });

    auto job = std::make_unique<HexMultiTask>(taskClass, cityId, world, false);
    // The tool is fetched once and ahead of the uses, as all the use tasks of the job rely on it.
    if (abilityTypeId != 0) {
        addWatchedSubtask(world, *job,
                          std::make_unique<HexPickItemWithAbilityTask>(taskClass, cityId, abilityTypeId, world));
    }
    for (uint64_t itemId : taken) {
        std::unique_ptr<HexTask> use;
        if (abilityTypeId != 0) {
            use = std::make_unique<HexUseAbilityTypeOnItemTask>(taskClass, cityId, abilityTypeId, itemId, world);
        } else {
            use = std::make_unique<HexUseItemTask>(taskClass, cityId, itemId, world);
        }
        addWatchedSubtask(world, *job, std::move(use));
        // take() has already removed the item from the waiting set, so without this mark the next
        // crawler report would queue it again while its use task is open.
        candidates.hold(itemId);
    }

    publishTask(world, cityTaskManager, std::move(job));
}

// Items are released one by one as their use tasks end, not with the whole job. The multi task and
// the tool pick match neither branch and release nothing.
void ExtractFromItems::validateFinishedTask(uint64_t taskId) {
    HexTask* task = world->getTaskManager()->getTask(taskId);
    if (task->getTaskType() == HexTask::USE_ITEM) {
        candidates.release(static_cast<HexUseItemTask*>(task)->itemId);
    } else if (task->getTaskType() == HexTask::USE_ABILITY_TYPE_ON_ITEM) {
        candidates.release(static_cast<HexUseAbilityTypeOnItemTask*>(task)->itemId);
    }
    unsubscribeFromTask(taskId);
}
