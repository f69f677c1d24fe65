#include "tasks/city_tasks/StockListCrawler.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "cities/HexCity.h"
#include "cities/HexCityCrawler.h"
#include "cities/HexCityFurnitureManager.h"
#include "cities/HexCityManager.h"
#include "cities/HexCityStockManager.h"
#include "cities/HexCityTileTracker.h"
#include "events/EventSubscription.h"
#include "items/HexItem.h"
#include "items/HexItemReachabilityCalculator.h"
#include "tasks/HexCityTaskManager.h"
#include "tasks/HexTaskManager.h"
#include "tasks/task_types/HexMultiTask.h"
#include "tasks/task_types/HexPickItemTask.h"
#include "tasks/task_types/HexStockItemTask.h"

#include <vector>

StockListCrawler::StockListCrawler(uint64_t itemListId, bool furniture, uint64_t taskClass, HexWorld* world,
                                   uint64_t cityId, HexCityTaskManager* cityTaskManager)
    : itemListId(itemListId), furniture(furniture), taskClass(taskClass), world(world), cityId(cityId),
      cityTaskManager(cityTaskManager) {
    HexCity* city = world->getCityManager()->getCity(cityId);
    cityTileTracker = world->getCityTileTracker();
    stockManager = city->getStockManager();
    furnitureManager = city->getFurnitureManager();
    if (HexCityCrawler* crawler = city->getCityCrawler()) {
        crawlerSubscriptions.push_back(crawler->subscribeToItemList(
            itemListId, [this](uint64_t itemId, int32_t distance) { processCrawlerItem(itemId, distance); }));
    }
    tickSubscription =
        schedulePass(firstPassTick(PASS_PERIOD), [this](HexEvent* event) { processTickUpdateEvent(event); });
}

StockListCrawler::~StockListCrawler() {
    tickSubscription.reset();
    taskSubscriptions.clear();
    crawlerSubscriptions.clear();
}

void StockListCrawler::processCrawlerItem(uint64_t itemId, int32_t distance) {
    if (knownItems.contains(itemId) || targetedItems.contains(itemId)) {
        return;
    }
    const HexItem* item = world->getItem(itemId);
    const auto [onTile, tile] = HexItemReachabilityCalculator::getItemTile(world, item);
    if (item->getProperty(HexItem::VALID) != 1 || !onTile) {
        return;
    }
    // Tiles of no city are the wild around it, where loose items are fetched from.
    const uint64_t tileCity = cityTileTracker->getTileCity(tile);
    if (tileCity != 0 && tileCity != cityId) {
        return;
    }
    const auto itemType = static_cast<uint64_t>(item->getProperty(HexItem::TYPE));
    if (stockManager->isOnStockPos(itemType, tile)) {
        return;
    }
    if (furniture && furnitureManager->isOnFurniturePos(itemType, tile)) {
        return;
    }
    candidates.insert({itemId, distance});
    knownItems.insert(itemId);
}

void StockListCrawler::processTickUpdateEvent(HexEvent* /*event*/) {
    createTasks();
    tickSubscription = schedulePass(TickHandler::getInstance()->getTick() + PASS_PERIOD,
                                    [this](HexEvent* event) { processTickUpdateEvent(event); });
}

void StockListCrawler::createTasks() {
    if (!checkConditions()) {
        return;
    }
    if (!knownItems.empty()) {
        createTask();
    }
}

void StockListCrawler::createTask() {
    if (candidates.empty()) {
        return;
    }
    const HexItem* first = world->getItem(candidates.begin()->itemId);
    const int32_t itemType = first->getProperty(HexItem::TYPE);
    const auto [firstOnTile, firstTile] = HexItemReachabilityCalculator::getItemTile(world, first);
    if (!firstOnTile) {
        knownItems.erase(candidates.begin()->itemId);
        candidates.erase(candidates.begin());
        return;
    }

    std::vector<uint64_t> taken;
    int32_t looked = 0;
    for (auto it = candidates.begin(); it != candidates.end() && looked < MAX_CANDIDATES_PER_JOB; ++looked) {
        const HexItem* item = world->getItem(it->itemId);
        const auto [onTile, tile] = HexItemReachabilityCalculator::getItemTile(world, item);
        if (item->getProperty(HexItem::TYPE) == itemType && onTile && targetDistance(tile, firstTile) < JOB_RADIUS) {
            taken.push_back(it->itemId);
            knownItems.erase(it->itemId);
            it = candidates.erase(it);
        } else {
            ++it;
        }
    }

    HexTaskManager* tasks = world->getTaskManager();
    // Independent steps: a pick that fails leaves the other picks and the
    // stocking of what was picked to go on.
    auto job = std::make_unique<HexMultiTask>(taskClass, cityId, world, true);
    int32_t units = 0;
    for (uint64_t itemId : taken) {
        const int32_t stack = world->getItem(itemId)->getProperty(HexItem::CURRENT_STACK_SIZE);
        units += stack;
        subscribeToTask(addSubtask(world, *job, std::make_unique<HexPickItemTask>(taskClass, cityId, itemId, stack, world)));
        targetedItems.insert(itemId);
    }
    auto stocking = std::make_unique<HexStockItemTask>(taskClass, cityId, taken.front(), units, world);
    stocking->setStockCarriedOfType();
    subscribeToTask(addSubtask(world, *job, std::move(stocking)));

    const uint64_t jobId = tasks->addTask(std::move(job));
    cityTaskManager->addTask(jobId);
    subscribeToTask(jobId);
}

void StockListCrawler::subscribeToTask(uint64_t taskId) { taskSubscriptions[taskId] = watchTaskEnd(taskId); }

void StockListCrawler::validateFinishedTask(uint64_t taskId) {
    HexTask* task = world->getTaskManager()->getTask(taskId);
    if (task->getTaskType() == HexTask::PICK_ITEM) {
        targetedItems.erase(static_cast<HexPickItemTask*>(task)->itemId);
    } else if (task->getTaskType() == HexTask::STOCK_ITEM) {
        targetedItems.erase(static_cast<HexStockItemTask*>(task)->getItemId());
    }
    taskSubscriptions.erase(taskId);
}
