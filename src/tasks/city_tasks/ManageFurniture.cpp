/*
 * Each tick event runs a pass that looks up the stock of one item type and remembers a randomly
 * chosen piece in lastDrawnItem. The pass goes ahead only while the conditions hold and the count
 * of open jobs is within the limit. It reads the stock and changes nothing there.
 */
#include "tasks/city_tasks/ManageFurniture.h"

#include "HexWorld.h"
#include "cities/HexCity.h"
#include "cities/HexCityManager.h"
#include "cities/HexCityStockManager.h"
#include "events/EventSubscription.h"
#include "random/HexRandom.h"
#include "tasks/HexTask.h"
#include "tasks/HexTaskManager.h"

ManageFurniture::ManageFurniture(uint64_t furnitureItemType, uint64_t taskClass, HexWorld* world, uint64_t cityId,
                                 HexCityTaskManager* cityTaskManager)
    : taskClass(taskClass), world(world), cityId(cityId), cityTaskManager(cityTaskManager),
      furnitureItemType(furnitureItemType) {
    HexCity* city = world->getCityManager()->getCity(cityId);
    furnitureManager = city->getFurnitureManager();
    stockManager = city->getStockManager();
    startPasses(PASS_PERIOD);
}

void ManageFurniture::processTickUpdateEvent(HexEvent* /*event*/) {
    createTasks();
}

void ManageFurniture::createTasks() {
    // The limit itself still passes: with 2 jobs open the pass runs, with 3 it stops.
    if (!checkConditions() || openTaskCount > MAX_OPEN_BEFORE) {
        return;
    }
    createTask();
}

void ManageFurniture::createTask() {
    if (stockManager->getCurrentStock(furnitureItemType) <= 0) {
        return;
    }
    const auto [found, units] =
        stockManager->getItemsInStock(furnitureItemType, STOCK_SEARCH, HexCityStockManager::defaultFilter);
    // A search without a result leaves lastDrawnItem at its earlier value. With 4 pieces found,
    // the index is drawn from 0 to 3.
    if (units > 0 && !found.empty()) {
        lastDrawnItem = found[static_cast<std::size_t>(
            HexRandom::getUniformInt(0, static_cast<int32_t>(found.size()) - 1))];
    }
}

void ManageFurniture::validateFinishedTask(uint64_t taskId) {
    if (world->getTaskManager()->getTask(taskId)->getTaskType() == HexTask::MULTI_TASK) {
        --openTaskCount;
    }
    unsubscribeFromTask(taskId);
}
