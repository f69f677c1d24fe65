/*
 * Finds stock positions whose containers are full and publishes a job of four steps for each,
 * which puts an empty container inside the full one. createTasks collects and filters the
 * positions; createNestTask asks findSpareContainer and findItemToMove for the two items and
 * builds the job only when both exist. nestPositions and taskPositions are filled together after
 * publishing and emptied together in validateFinishedTask, which is what keeps a position from
 * getting a second job while one is open.
 */
#include "tasks/city_tasks/NestContainers.h"

#include "HexWorld.h"
#include "cities/HexCity.h"
#include "cities/HexCityManager.h"
#include "cities/HexCityStockManager.h"
#include "events/EventSubscription.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"
#include "items/HexItemListLibrary.h"
#include "random/HexRandom.h"
#include "tasks/HexCityTaskManager.h"
#include "tasks/HexTaskItemClaimManager.h"
#include "tasks/HexTaskManager.h"
#include "tasks/ItemGrabber.h"
#include "tasks/task_types/HexMultiTask.h"
#include "tasks/task_types/HexPickItemTask.h"
#include "tasks/task_types/HexStockItemTask.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"

#include <vector>

NestContainers::NestContainers(uint64_t itemListId, uint64_t taskClass, HexWorld* world, uint64_t cityId,
                               HexCityTaskManager* cityTaskManager)
    : itemListId(itemListId), taskClass(taskClass), world(world), cityId(cityId), cityTaskManager(cityTaskManager) {
    stockManager = world->getCityManager()->getCity(cityId)->getStockManager();
    startPasses(PASS_PERIOD);
}

void NestContainers::processTickUpdateEvent(HexEvent* /*event*/) {
    if (checkConditions()) {
        createTasks();
    }
}

void NestContainers::createTasks() {
    // The tiles are listed by item type, and a tile may be listed under several types. The set
    // merges them, so a position is checked once per pass.
    std::set<HexCoord> positions;
    for (const auto& [type, tiles] : stockManager->getAllStockTiles()) {
        positions.insert(tiles.begin(), tiles.end());
    }
    for (const HexCoord& pos : positions) {
        // The set lookup comes first, which spares positions in progress the walk over the items
        // on their tile.
        if (!nestPositions.contains(pos) && isStockPosFull(pos)) {
            createNestTask(pos);
        }
    }
}

bool NestContainers::isUnclaimed(uint64_t itemId) const {
    // A claim of 0 means that no task holds the item.
    return world->getTaskItemClaimManager()->getItemClaim(itemId, cityId) == 0;
}

bool NestContainers::isStockPosFull(const HexCoord& pos) const {
    // The first container met settles the answer, because the query covers the whole position: 0
    // means that no container there can take an item. A tile without a container is not full, as
    // there is nothing to nest into.
    for (uint64_t itemId : world->getTerrain()->getTile(pos).getItems()) {
        if (world->getItem(itemId)->getProperty(HexItem::CONTAINER_SIZE) != 0) {
            return ItemGrabber::getTargetContainer(pos, world) == 0;
        }
    }
    return false;
}

uint64_t NestContainers::findSpareContainer() const {
    const std::set<uint64_t>& types = HexItemListLibrary::getInstance()->getItemList(itemListId);
    // An empty list must leave here: order.size() - 1 would wrap around below, and the modulo
    // would divide by zero.
    if (types.empty()) {
        return 0;
    }
    const HexContainerManager* containers = world->getContainerManager();
    // The checks on the item itself come before its container is looked up, since only an item
    // with a container size is treated as having slots. One occupied slot is enough to reject it.
    const auto isSpare = [this, containers](uint64_t itemId) {
        const HexItem* item = world->getItem(itemId);
        if (item->getProperty(HexItem::CONTAINER_SIZE) == 0 || item->getLocationType() != HexItem::ON_CONTAINER ||
            !isUnclaimed(itemId)) {
            return false;
        }
        const HexContainer* container = containers->getContainer(item->getContainerId());
        for (int32_t slot = 0; slot < container->getNumSlots(); ++slot) {
            if (container->getItemOnSlot(slot) != 0) {
                return false;
            }
        }
        return true;
    };
    const std::vector<uint64_t> order(types.begin(), types.end());
    // Starts at a random type and wraps around, so each type is tried at most once and none is
    // always preferred. With 3 types and start 2, the indices tried are 2, 0, 1.
    const uint32_t start = HexRandom::getUniformUint(0, static_cast<uint32_t>(order.size() - 1));
    for (std::size_t i = 0; i < order.size(); ++i) {
        const uint64_t type = order[(start + i) % order.size()];
        const auto found = stockManager->getItemsInStock(type, 1, isSpare);
        if (!found.first.empty() && found.first.front() != 0) {
            return found.first.front();
        }
    }
    return 0;
}

uint64_t NestContainers::findItemToMove(const HexCoord& pos) const {
    std::vector<uint64_t> level;
    // The first level holds the containers standing on the tile itself. Other items lying on the
    // tile are not considered, since moving them would free no slot.
    for (uint64_t itemId : world->getTerrain()->getTile(pos).getItems()) {
        const HexItem* item = world->getItem(itemId);
        if (item->getProperty(HexItem::CONTAINER_SIZE) != 0) {
            level.push_back(item->getContainerId());
        }
    }
    const HexContainerManager* containers = world->getContainerManager();
    // Breadth first: the shallowest depth with a movable item decides.
    while (!level.empty()) {
        std::vector<uint64_t> next;
        std::vector<uint64_t> candidates;
        // Containers found in slots form the next level, and other unclaimed items become
        // candidates. If a container holds only a smaller container and a claimed item, there is
        // no candidate at this depth and the contents of the smaller one are looked at next.
        for (uint64_t containerId : level) {
            const HexContainer* container = containers->getContainer(containerId);
            for (int32_t slot = 0; slot < container->getNumSlots(); ++slot) {
                const uint64_t itemId = container->getItemOnSlot(slot);
                if (itemId == 0) {
                    continue;
                }
                const HexItem* item = world->getItem(itemId);
                if (item->getProperty(HexItem::CONTAINER_SIZE) != 0) {
                    next.push_back(item->getContainerId());
                } else if (isUnclaimed(itemId)) {
                    candidates.push_back(itemId);
                }
            }
        }
        if (!candidates.empty()) {
            return candidates[static_cast<std::size_t>(
                HexRandom::getUniformInt(0, static_cast<int32_t>(candidates.size()) - 1))];
        }
        // Once no container of a level holds another, next is empty, the loop ends and the result
        // is 0.
        level = std::move(next);
    }
    return 0;
}

bool NestContainers::createNestTask(const HexCoord& pos) {
    // Both searches come before anything is published or recorded, so a miss leaves the position
    // unmarked and a later pass can try it again.
    const uint64_t spare = findSpareContainer();
    if (spare == 0) {
        return false;
    }
    const uint64_t moved = findItemToMove(pos);
    if (moved == 0) {
        return false;
    }
    // Both items are carried as whole stacks, with the sizes they have when the job is made.
    const int32_t spareAmount = world->getItem(spare)->getProperty(HexItem::CURRENT_STACK_SIZE);
    const int32_t movedAmount = world->getItem(moved)->getProperty(HexItem::CURRENT_STACK_SIZE);

    // In this order the pick of the item frees the slot the spare container
    // is stocked into, and the item then finds the spare's empty slots.
    auto job = std::make_unique<HexMultiTask>(taskClass, cityId, world, false);
    addSubtask(world, *job, std::make_unique<HexPickItemTask>(taskClass, cityId, spare, spareAmount, world));
    addSubtask(world, *job, std::make_unique<HexPickItemTask>(taskClass, cityId, moved, movedAmount, world));
    auto stockSpare = std::make_unique<HexStockItemTask>(taskClass, cityId, spare, spareAmount, world);
    // Pinned to the full position, because the spare belongs in the slot freed there and the moved
    // item then goes into the spare.
    stockSpare->setFixedTarget(pos);
    addSubtask(world, *job, std::move(stockSpare));
    auto stockMoved = std::make_unique<HexStockItemTask>(taskClass, cityId, moved, movedAmount, world);
    stockMoved->setFixedTarget(pos);
    stockMoved->setStockCarriedOfType();
    addSubtask(world, *job, std::move(stockMoved));

    const uint64_t jobId = publishTask(world, cityTaskManager, std::move(job));
    nestPositions.insert(pos);
    // Keyed by the job's id, because the end of a job is reported with a task id and not with a
    // position.
    taskPositions[jobId] = pos;
    return true;
}

void NestContainers::validateFinishedTask(uint64_t taskId) {
    // An id that is not in the map only gets unsubscribed. The position is read through the
    // iterator, so nestPositions has to be cleared before the map entry is erased.
    if (const auto found = taskPositions.find(taskId); found != taskPositions.end()) {
        nestPositions.erase(found->second);
        taskPositions.erase(found);
    }
    unsubscribeFromTask(taskId);
}
