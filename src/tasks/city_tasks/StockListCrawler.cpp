#include "tasks/city_tasks/StockListCrawler.h"

#include "HexWorld.h"
#include "cities/HexCity.h"
#include "cities/HexCityFurnitureManager.h"
#include "cities/HexCityManager.h"
#include "cities/HexCityStockManager.h"
#include "events/EventSubscription.h"
#include "items/HexItem.h"
#include "items/HexItemReachabilityCalculator.h"
#include "tasks/HexCityTaskManager.h"
#include "tasks/HexTaskManager.h"
#include "tasks/task_types/HexMultiTask.h"
#include "tasks/task_types/HexPickItemTask.h"
#include "tasks/task_types/HexStockItemTask.h"

#include <optional>
#include <vector>

StockListCrawler::StockListCrawler(uint64_t itemListId, bool furniture, uint64_t taskClass, HexWorld* world,
                                   uint64_t cityId, HexCityTaskManager* cityTaskManager)
    : itemListId(itemListId), furniture(furniture), taskClass(taskClass), world(world), cityId(cityId),
      cityTaskManager(cityTaskManager) {
    HexCity* city = world->getCityManager()->getCity(cityId);
    stockManager = city->getStockManager();
    furnitureManager = city->getFurnitureManager();
    watchCrawledItems(world, cityId, itemListId,
                      [this](uint64_t itemId, int32_t distance) { processCrawlerItem(itemId, distance); });
    startPasses(PASS_PERIOD);
}

void StockListCrawler::processCrawlerItem(uint64_t itemId, int32_t distance) {
    if (candidates.isKnownOrHeld(itemId)) {
        return;
    }
    const HexItem* item = world->getItem(itemId);
    const std::optional<HexCoord> tile = looseItemTile(world, cityId, item);
    if (!tile) {
        return;
    }
    const auto itemType = static_cast<uint64_t>(item->getProperty(HexItem::TYPE));
    if (stockManager->isOnStockPos(itemType, *tile)) {
        return;
    }
    if (furniture && furnitureManager->isOnFurniturePos(itemType, *tile)) {
        return;
    }
    candidates.add(itemId, distance);
}

void StockListCrawler::processTickUpdateEvent(HexEvent* /*event*/) {
    createTasks();
}

void StockListCrawler::createTasks() {
    if (!checkConditions()) {
        return;
    }
    if (!candidates.empty()) {
        createTask();
    }
}

void StockListCrawler::createTask() {
    if (candidates.empty()) {
        return;
    }
    const HexItem* first = world->getItem(candidates.nearest());
    const int32_t itemType = first->getProperty(HexItem::TYPE);
    const auto [firstOnTile, firstTile] = HexItemReachabilityCalculator::getItemTile(world, first);
    if (!firstOnTile) {
        candidates.dropNearest();
        return;
    }
    const std::vector<uint64_t> taken =
        candidates.take(MAX_CANDIDATES_PER_JOB, [this, itemType, &firstTile](uint64_t itemId) {
            const HexItem* item = world->getItem(itemId);
            const auto [onTile, tile] = HexItemReachabilityCalculator::getItemTile(world, item);
            return item->getProperty(HexItem::TYPE) == itemType && onTile &&
                   targetDistance(tile, firstTile) < JOB_RADIUS;
        });

    // Independent steps: a pick that fails leaves the other picks and the
    // stocking of what was picked to go on.
    auto job = std::make_unique<HexMultiTask>(taskClass, cityId, world, true);
    int32_t units = 0;
    for (uint64_t itemId : taken) {
        const int32_t stack = world->getItem(itemId)->getProperty(HexItem::CURRENT_STACK_SIZE);
        units += stack;
        addWatchedSubtask(world, *job, std::make_unique<HexPickItemTask>(taskClass, cityId, itemId, stack, world));
        candidates.hold(itemId);
    }
    auto stocking = std::make_unique<HexStockItemTask>(taskClass, cityId, taken.front(), units, world);
    stocking->setStockCarriedOfType();
    addWatchedSubtask(world, *job, std::move(stocking));

    publishTask(world, cityTaskManager, std::move(job));
}

void StockListCrawler::validateFinishedTask(uint64_t taskId) {
    HexTask* task = world->getTaskManager()->getTask(taskId);
    if (task->getTaskType() == HexTask::PICK_ITEM) {
        candidates.release(static_cast<HexPickItemTask*>(task)->itemId);
    } else if (task->getTaskType() == HexTask::STOCK_ITEM) {
        candidates.release(static_cast<HexStockItemTask*>(task)->getItemId());
    }
    unsubscribeFromTask(taskId);
}
