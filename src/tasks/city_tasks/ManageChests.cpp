/*
 * Sorts the items on the city's ground into two work sets, misplaced chests and stock positions
 * lacking a container, and turns these into carrying jobs. Placement events, finished tasks and
 * the random re-examination all go through checkItemPosition, which does the sorting. A pass then
 * empties the misplaced set and serves at most one request. Task ends feed back into the same
 * check, so a chest that could not be moved is found again.
 */
#include "tasks/city_tasks/ManageChests.h"

#include "HexWorld.h"
#include "cities/HexCity.h"
#include "cities/HexCityFurnitureManager.h"
#include "cities/HexCityManager.h"
#include "cities/HexCityStockManager.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"
#include "items/HexItemListLibrary.h"
#include "random/HexRandom.h"
#include "tasks/HexCityTaskManager.h"
#include "tasks/HexTaskManager.h"
#include "tasks/task_types/HexDropItemsTask.h"
#include "tasks/task_types/HexMultiTask.h"
#include "tasks/task_types/HexPickItemTask.h"
#include "tasks/task_types/HexStockItemTask.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"

#include <iterator>
#include <vector>

// The city must already be known to the city manager, since its stock manager is fetched here and
// kept. Both subscriptions are filtered by city id, so events of other cities don't reach the
// handlers.
ManageChests::ManageChests(uint64_t itemListId, uint64_t taskClass, HexWorld* world, uint64_t cityId,
                           HexCityTaskManager* cityTaskManager)
    : itemListId(itemListId), taskClass(taskClass), world(world), cityId(cityId), cityTaskManager(cityTaskManager) {
    stockManager = world->getCityManager()->getCity(cityId)->getStockManager();
    eventSubscriptions.push_back(EventHandler::subscribeToFilteredEvent<unsigned long long>(
        HexEvent::ITEM_PLACED_ON_CITY_EVENT, HexEvent::CITY_ID, cityId,
        [this](HexEvent* event) { processItemPlacedEvent(event); }, subscriptionLabel()));
    eventSubscriptions.push_back(EventHandler::subscribeToFilteredEvent<unsigned long long>(
        HexEvent::ITEM_REMOVED_FROM_CITY_EVENT, HexEvent::CITY_ID, cityId,
        [this](HexEvent* event) { processItemRemovedEvent(event); }, subscriptionLabel()));
    startPasses(PASS_PERIOD);
}

// Defined here because the header only forward-declares EventSubscription, and destroying the list
// of unique_ptr needs the complete type.
ManageChests::~ManageChests() = default;

void ManageChests::processItemPlacedEvent(HexEvent* event) {
    checkItemPosition(event->getValue<uint64_t>(HexEvent::ITEM_ID));
}

// Erasing an id that is not in the set does nothing, so the event needs no check for whether the
// item is a chest.
void ManageChests::processItemRemovedEvent(HexEvent* event) {
    misplacedChests.erase(event->getValue<uint64_t>(HexEvent::ITEM_ID));
}

bool ManageChests::checkChestOnCorrectLocation(const HexItem* item) const {
    const HexCoord& pos = item->getPosTerrain();
    // Any stock tile will do for a listed item that is a container, whatever is stocked there. One
    // with container size 0 can only be right on a furniture position of its type.
    if (item->getProperty(HexItem::CONTAINER_SIZE) != 0 && stockManager->isStockTile(pos)) {
        return true;
    }
    const auto type = static_cast<uint64_t>(item->getProperty(HexItem::TYPE));
    return world->getCityManager()->getCity(cityId)->getFurnitureManager()->isOnFurniturePos(type, pos);
}

// A listed chest ends up ignored, covered or misplaced; any other item matters only when it lies
// on a stock position for its own type, where it can raise a request.
void ManageChests::checkItemPosition(uint64_t itemId) {
    const HexItem* item = world->getItem(itemId);
    if (item->getProperty(HexItem::VALID) != 1 || item->getLocationType() != HexItem::ON_TERRAIN) {
        return;
    }
    const auto type = static_cast<uint64_t>(item->getProperty(HexItem::TYPE));
    const HexCoord pos = item->getPosTerrain();
    const bool onOwnStock = stockManager->isOnStockPos(type, pos);
    if (HexItemListLibrary::getInstance()->getItemList(itemListId).contains(type)) {
        // A chest stocked as goods is where it belongs. On a covered position, a listed item is
        // accepted without further checks, which lets a requested chest stay once it is dropped
        // there.
        if (onOwnStock || coveredPositions.contains(pos)) {
            return;
        }
        if (checkChestOnCorrectLocation(item)) {
            coveredPositions.insert(pos);
        } else {
            misplacedChests.insert(itemId);
        }
        return;
    }
    if (!onOwnStock) {
        return;
    }
    for (uint64_t onTile : world->getTerrain()->getTile(pos).getItems()) {
        if (world->getItem(onTile)->getProperty(HexItem::CONTAINER_SIZE) != 0) {
            return; // the position already has a container
        }
    }
    // Marked as covered as soon as the request is made, so that the chest brought later is not
    // taken for a misplaced one. Both sets absorb a repeated entry for the same position.
    coveredPositions.insert(pos);
    chestRequests.insert(pos);
}

void ManageChests::createRandomChestRequest() {
    const auto& stocks = stockManager->getAllStocks();
    if (stocks.empty()) {
        return;
    }
    // The upper bound is size - 1 because k is an offset from begin(): with 3 stocks it runs from
    // 0 to 2, and an offset of 3 would dereference end().
    const int32_t k = HexRandom::getUniformInt(0, static_cast<int32_t>(stocks.size()) - 1);
    checkItemPosition(stockManager->getItemInStock(std::next(stocks.begin(), k)->first));
}

namespace {
// A destroyed item is no longer on the terrain, whatever its placeholder says.
bool liesOnTerrain(const HexItem* item) {
    return item->getProperty(HexItem::VALID) == 1 && item->getLocationType() == HexItem::ON_TERRAIN;
}
} // namespace

// The set must not be empty, as its first element is read unchecked. That element is removed
// before any test, so each call shrinks the set and the loop in createTasks comes to an end.
void ManageChests::createStockTask() {
    const uint64_t headId = *misplacedChests.begin();
    misplacedChests.erase(misplacedChests.begin());
    const HexItem* head = world->getItem(headId);
    if (!liesOnTerrain(head)) {
        return;
    }
    const int32_t type = head->getProperty(HexItem::TYPE);
    const HexCoord pos = head->getPosTerrain();
    std::vector<const HexItem*> batch = {head};
    for (auto it = misplacedChests.begin(); it != misplacedChests.end();) {
        const HexItem* chest = world->getItem(*it);
        // Closeness is measured from the first chest, not from chest to chest. With a radius of 4,
        // a chest at distance 3 joins and one at distance 6 stays in the set for a later batch,
        // even if it lies near the one that joined.
        if (chest->getProperty(HexItem::TYPE) == type && liesOnTerrain(chest) &&
            targetDistance(chest->getPosTerrain(), pos) <= BATCH_RADIUS) {
            batch.push_back(chest);
            it = misplacedChests.erase(it);
        } else {
            ++it;
        }
    }

    // Independent: a chest that cannot be moved does not stop the others.
    auto job = std::make_unique<HexMultiTask>(taskClass, cityId, world, true);
    // All the picks are added before the first stock step, so the whole batch is gathered before
    // it is put away.
    for (const HexItem* chest : batch) {
        addWatchedSubtask(world, *job,
                                   std::make_unique<HexPickItemTask>(taskClass, cityId, chest->getId(),
                                                                     chest->getProperty(HexItem::CURRENT_STACK_SIZE),
                                                                     world));
    }
    for (const HexItem* chest : batch) {
        addWatchedSubtask(world, *job,
                                   std::make_unique<HexStockItemTask>(taskClass, cityId, chest->getId(),
                                                                      chest->getProperty(HexItem::CURRENT_STACK_SIZE),
                                                                      world));
    }
    publishTask(world, cityTaskManager, std::move(job));
}

void ManageChests::createChestTask() {
    if (stockManager->getListCurrentStock(itemListId) <= 0) {
        return;
    }
    // The type is drawn from the whole list, not just from what is in stock. If the drawn type has
    // none, the request is kept and a later pass draws again.
    const uint64_t chestType = HexRandom::randFromSet(HexItemListLibrary::getInstance()->getItemList(itemListId));
    if (stockManager->getCurrentStock(chestType) <= 0) {
        return;
    }
    // An empty chest first: one already holding items would be dropped full.
    const HexContainerManager* containers = world->getContainerManager();
    const auto isEmptyChest = [this, containers](uint64_t itemId) {
        const HexContainer* container = containers->getContainer(world->getItem(itemId)->getContainerId());
        for (int32_t slot = 0; slot < container->getNumSlots(); ++slot) {
            if (container->getItemOnSlot(slot) != 0) {
                return false;
            }
        }
        return true;
    };
    auto found = stockManager->getItemsInStock(chestType, 1, isEmptyChest);
    if (found.first.empty()) {
        found = stockManager->getItemsInStock(chestType, 1, HexCityStockManager::defaultFilter);
    }
    // An id of 0 at the front counts as no chest found.
    if (found.first.empty() || found.first.front() == 0) {
        return;
    }
    const HexItem* chest = world->getItem(found.first.front());
    const HexCoord target = *chestRequests.begin();
    // The request is removed only now that a chest has been found; the returns above leave it
    // waiting.
    chestRequests.erase(chestRequests.begin());

    // Not independent: without the chest in hand there is nothing to drop.
    auto job = std::make_unique<HexMultiTask>(taskClass, cityId, world, false);
    const int32_t amount = chest->getProperty(HexItem::CURRENT_STACK_SIZE);
    addWatchedSubtask(world, *job, std::make_unique<HexPickItemTask>(taskClass, cityId, chest->getId(), amount, world));
    addWatchedSubtask(
        world, *job, std::make_unique<HexDropItemsTask>(taskClass, cityId, chest->getId(), amount, target, world));
    publishTask(world, cityTaskManager, std::move(job));
}

void ManageChests::createTasks() {
    if (!checkConditions()) {
        return;
    }
    // Misplaced chests are dealt with first and completely, while requests are served one per
    // call.
    while (!misplacedChests.empty()) {
        createStockTask();
    }
    if (!chestRequests.empty()) {
        createChestTask();
    }
}

void ManageChests::processTickUpdateEvent(HexEvent* /*event*/) {
    // Runs before the task step so that what it finds can be acted on in the same pass. It also
    // runs when the conditions fail, and its findings then wait in the sets.
    createRandomChestRequest();
    createTasks();
}

// The check doesn't depend on whether the task succeeded. A chest still lying out of place after a
// failed pick goes back into the misplaced set, while one now being carried is not on the terrain
// and is ignored.
void ManageChests::validateFinishedTask(uint64_t taskId) {
    HexTask* task = world->getTaskManager()->getTask(taskId);
    switch (task->getTaskType()) {
    case HexTask::PICK_ITEM:
        checkItemPosition(static_cast<HexPickItemTask*>(task)->itemId);
        break;
    case HexTask::STOCK_ITEM:
        checkItemPosition(static_cast<HexStockItemTask*>(task)->getItemId());
        break;
    case HexTask::DROP_ITEM:
        checkItemPosition(static_cast<HexDropItemsTask*>(task)->itemId);
        break;
    default:
        break;
    }
    unsubscribeFromTask(taskId);
}
