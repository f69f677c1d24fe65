/*
 * Turns furniture missing from a room into carry jobs. A tick event starts a pass, which walks the
 * furniture types in the definition of one room and publishes a multi task for each type that can
 * be served. Publishing raises openTaskCount, the reported end of a multi task lowers it, and that
 * count decides whether a later pass may work.
 */
#include "tasks/city_tasks/ManageRoomFurniture.h"

#include "HexWorld.h"
#include "cities/HexCity.h"
#include "cities/HexCityFurnitureManager.h"
#include "cities/HexCityLibrary.h"
#include "cities/HexCityManager.h"
#include "cities/HexCityStockManager.h"
#include "cities/HexRoom.h"
#include "events/EventSubscription.h"
#include "random/HexRandom.h"
#include "tasks/HexCityTaskManager.h"
#include "tasks/HexTaskManager.h"
#include "tasks/task_types/HexDropItemsTask.h"
#include "tasks/task_types/HexMultiTask.h"
#include "tasks/task_types/HexPickItemTask.h"

#include <iterator>
#include <optional>

ManageRoomFurniture::ManageRoomFurniture(uint64_t taskClass, HexWorld* world, uint64_t cityId,
                                         HexCityTaskManager* cityTaskManager)
    : taskClass(taskClass), world(world), cityId(cityId), cityTaskManager(cityTaskManager) {
    HexCity* city = world->getCityManager()->getCity(cityId);
    furnitureManager = city->getFurnitureManager();
    stockManager = city->getStockManager();
    startPasses(PASS_PERIOD);
}

void ManageRoomFurniture::processTickUpdateEvent(HexEvent* /*event*/) {
    createTasks();
}

void ManageRoomFurniture::createTasks() {
    // The count is tested once, before the pass makes its jobs. With 2 open and a room that lacks
    // 3 stocked types, the pass can end with 5 open, and later passes then wait until the count is
    // back to 2.
    if (!checkConditions() || openTaskCount > MAX_OPEN_BEFORE) {
        return;
    }
    createTasksForRandomRoom();
}

void ManageRoomFurniture::createTasksForRandomRoom() {
    HexCity* city = world->getCityManager()->getCity(cityId);
    const auto& rooms = city->getAllRooms();
    if (rooms.empty()) {
        return;
    }
    // The upper bound is size - 1, so the check for an empty container above has to come first.
    const int32_t k = HexRandom::getUniformInt(0, static_cast<int32_t>(rooms.size()) - 1);
    const auto& [roomId, room] = *std::next(rooms.begin(), k);
    const HexCityLibrary::RoomDef& def = HexCityLibrary::getInstance()->getRoomDef(city->getTypeId(), room->getType());
    for (uint64_t furnitureType : def.allFurniture) {
        // A type that cannot be served is skipped with continue, here and below, so it does not
        // hold up the types after it.
        if (furnitureManager->getCurrentStockOnRoom(furnitureType, roomId) != 0 ||
            stockManager->getCurrentStock(furnitureType) <= 0) {
            continue;
        }
        const auto [found, units] =
            stockManager->getItemsInStock(furnitureType, STOCK_SEARCH, HexCityStockManager::defaultFilter);
        if (units == 0 || found.empty()) {
            continue;
        }
        const uint64_t piece = found[static_cast<std::size_t>(
            HexRandom::getUniformInt(0, static_cast<int32_t>(found.size()) - 1))];
        if (piece == 0) {
            continue;
        }
        // A spot stays free until its drop is done, so two types of one pass
        // may be sent to the same spot.
        const std::optional<HexCoord> spot = furnitureManager->getAvailableFurnitureTile(roomId);
        if (!spot) {
            continue;
        }
        // Not independent: without the piece in hand there is nothing to drop.
        auto job = std::make_unique<HexMultiTask>(taskClass, cityId, world, false);
        // The order of the steps matters: the drop names the same piece and the same amount of 1
        // that the pick puts in hand.
        addWatchedSubtask(world, *job, std::make_unique<HexPickItemTask>(taskClass, cityId, piece, 1, world));
        addWatchedSubtask(world, *job, std::make_unique<HexDropItemsTask>(taskClass, cityId, piece, 1, *spot, world));
        publishTask(world, cityTaskManager, std::move(job));
        // Counts the job as one, not its two steps.
        ++openTaskCount;
    }
}

void ManageRoomFurniture::validateFinishedTask(uint64_t taskId) {
    // The watched steps of a job are reported here too. Only the multi task was counted when it
    // was made, so only its end may lower the count.
    if (world->getTaskManager()->getTask(taskId)->getTaskType() == HexTask::MULTI_TASK) {
        --openTaskCount;
    }
    unsubscribeFromTask(taskId);
}
