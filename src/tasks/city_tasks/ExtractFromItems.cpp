#include "tasks/city_tasks/ExtractFromItems.h"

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
#include "tasks/task_types/HexPickItemWithAbilityTask.h"
#include "tasks/task_types/HexUseAbilityTypeOnItemTask.h"
#include "tasks/task_types/HexUseItemTask.h"

#include <vector>

ExtractFromItems::ExtractFromItems(uint64_t itemListId, uint64_t abilityTypeId, bool furniture, uint64_t taskClass,
                                   HexWorld* world, uint64_t cityId, HexCityTaskManager* cityTaskManager)
    : itemListId(itemListId), abilityTypeId(abilityTypeId), furniture(furniture), taskClass(taskClass), world(world),
      cityId(cityId), cityTaskManager(cityTaskManager) {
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

ExtractFromItems::~ExtractFromItems() {
    tickSubscription.reset();
    taskSubscriptions.clear();
    crawlerSubscriptions.clear();
}

void ExtractFromItems::processCrawlerItem(uint64_t itemId, int32_t distance) {
    if (knownItems.contains(itemId) || targetedItems.contains(itemId)) {
        return;
    }
    const HexItem* item = world->getItem(itemId);
    const auto [onTile, tile] = HexItemReachabilityCalculator::getItemTile(world, item);
    if (item->getProperty(HexItem::VALID) != 1 || !onTile) {
        return;
    }
    const uint64_t tileCity = cityTileTracker->getTileCity(tile);
    if (tileCity != 0 && tileCity != cityId) {
        return;
    }
    if (furniture) {
        const auto itemType = static_cast<uint64_t>(item->getProperty(HexItem::TYPE));
        if (stockManager->isOnStockPos(itemType, tile)) {
            return;
        }
        // A container on any stock tile holds the stock: it is where it belongs.
        const bool placed = item->getProperty(HexItem::CONTAINER_SIZE) == 0
                                ? furnitureManager->isOnFurniturePos(itemType, tile)
                                : stockManager->isStockTile(tile);
        if (placed) {
            return;
        }
    }
    candidates.insert({itemId, distance});
    knownItems.insert(itemId);
}

void ExtractFromItems::processTickUpdateEvent(HexEvent* /*event*/) {
    createTasks();
    tickSubscription = schedulePass(TickHandler::getInstance()->getTick() + PASS_PERIOD,
                                    [this](HexEvent* event) { processTickUpdateEvent(event); });
}

void ExtractFromItems::createTasks() {
    if (!checkConditions()) {
        return;
    }
    // Every job consumes at least its first candidate.
    while (!knownItems.empty() && !candidates.empty()) {
        createTask();
    }
}

void ExtractFromItems::createTask() {
    if (candidates.empty()) {
        return;
    }
    const HexCoord first = world->getItem(candidates.begin()->itemId)->getPosTerrain();
    std::vector<uint64_t> taken;
    int32_t looked = 0;
    for (auto it = candidates.begin(); it != candidates.end() && looked < MAX_CANDIDATES_PER_JOB; ++looked) {
        if (targetDistance(world->getItem(it->itemId)->getPosTerrain(), first) < JOB_RADIUS) {
            taken.push_back(it->itemId);
            knownItems.erase(it->itemId);
            it = candidates.erase(it);
        } else {
            ++it;
        }
    }

    auto job = std::make_unique<HexMultiTask>(taskClass, cityId, world, false);
    if (abilityTypeId != 0) {
        subscribeToTask(
            addSubtask(world, *job, std::make_unique<HexPickItemWithAbilityTask>(taskClass, cityId, abilityTypeId, world)));
    }
    for (uint64_t itemId : taken) {
        std::unique_ptr<HexTask> use;
        if (abilityTypeId != 0) {
            use = std::make_unique<HexUseAbilityTypeOnItemTask>(taskClass, cityId, abilityTypeId, itemId, world);
        } else {
            use = std::make_unique<HexUseItemTask>(taskClass, cityId, itemId, world);
        }
        subscribeToTask(addSubtask(world, *job, std::move(use)));
        targetedItems.insert(itemId);
    }

    const uint64_t jobId = world->getTaskManager()->addTask(std::move(job));
    cityTaskManager->addTask(jobId);
    subscribeToTask(jobId);
}

void ExtractFromItems::subscribeToTask(uint64_t taskId) { taskSubscriptions[taskId] = watchTaskEnd(taskId); }

void ExtractFromItems::validateFinishedTask(uint64_t taskId) {
    HexTask* task = world->getTaskManager()->getTask(taskId);
    if (task->getTaskType() == HexTask::USE_ITEM) {
        targetedItems.erase(static_cast<HexUseItemTask*>(task)->itemId);
    } else if (task->getTaskType() == HexTask::USE_ABILITY_TYPE_ON_ITEM) {
        targetedItems.erase(static_cast<HexUseAbilityTypeOnItemTask*>(task)->itemId);
    }
    taskSubscriptions.erase(taskId);
}
