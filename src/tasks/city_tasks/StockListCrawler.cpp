#include "tasks/city_tasks/StockListCrawler.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "cities/HexCity.h"
#include "cities/HexCityFurnitureManager.h"
#include "cities/HexCityManager.h"
#include "cities/HexCityStockManager.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexItem.h"
#include "items/HexItemReachabilityCalculator.h"
#include "pathfinding/HexGlobalPathFinder.h"
#include "tasks/HexCityTaskManager.h"
#include "tasks/HexTaskItemClaimManager.h"
#include "tasks/HexTaskManager.h"
#include "tasks/task_types/HexMultiTask.h"
#include "tasks/task_types/HexPickItemTask.h"
#include "tasks/task_types/HexStockItemTask.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

StockListCrawler::StockListCrawler(uint64_t itemListId, bool furniture, uint64_t taskClass, HexWorld* world,
                                   uint64_t cityId, HexCityTaskManager* cityTaskManager)
    : itemListId(itemListId), furniture(furniture), taskClass(taskClass), world(world), cityId(cityId),
      cityTaskManager(cityTaskManager) {
    routesLinked = [world] { return HexGlobalPathFinder::routesReadyOrLongWaited(world); };
    HexCity* city = world->getCityManager()->getCity(cityId);
    stockManager = city->getStockManager();
    furnitureManager = city->getFurnitureManager();
    watchCrawledItems(world, cityId, itemListId,
                      [this](uint64_t itemId, int32_t distance) { processCrawlerItem(itemId, distance); });
    startPasses(PASS_PERIOD);
}

StockListCrawler::~StockListCrawler() = default;

void StockListCrawler::processCrawlerItem(uint64_t itemId, int32_t distance) {
    if (candidates.isKnownOrHeld(itemId)) {
        return;
    }
    const HexItem* item = world->getItem(itemId);
    const std::optional<HexCoord> tile = looseItemTile(world, cityId, item);
    if (!tile) {
        return;
    }
    if (const auto failed = failedItems.find(itemId); failed != failedItems.end()) {
        if (failed->second.tile != *tile) {
            failedItems.erase(failed);
        } else if (TickHandler::getInstance()->getTick() < failed->second.retryTick) {
            return;
        }
    }
    const auto itemType = static_cast<uint64_t>(item->getProperty(HexItem::TYPE));
    if (stockManager->isOnStockPos(itemType, *tile)) {
        return;
    }
    if (furniture && furnitureManager->isOnFurniturePos(itemType, *tile)) {
        return;
    }
    if (claimedElsewhere(itemId)) {
        return;
    }
    candidates.add(itemId, distance);
}

void StockListCrawler::processTickUpdateEvent(HexEvent* /*event*/) {
    createTasks();
}

void StockListCrawler::createTasks() {
    if (maxOpenJobs > 0) {
        withdrawStaleJobs();
        if (static_cast<int32_t>(openJobs.size()) >= maxOpenJobs) {
            return;
        }
    }
    if (!checkConditions() || !routesLinked()) {
        return;
    }
    if (!candidates.empty()) {
        createTask();
    }
}

void StockListCrawler::withdrawStaleJobs() {
    const uint32_t now = TickHandler::getInstance()->getTick();
    std::vector<uint64_t> stale;
    for (const auto& [jobId, made] : openJobs) {
        // A job still filed in the pool has not been taken by any citizen.
        if (cityTaskManager->getTaskCell(jobId) == HexCityTaskManager::NO_CELL) {
            continue;
        }
        if (now - made >= STALE_JOB_TICKS || !anyItemLoose(jobId)) {
            stale.push_back(jobId);
        }
    }
    // Removal announces the end at once: the pool forgets the job and
    // validateFinishedTask releases its items and its place.
    for (uint64_t jobId : stale) {
        world->getTaskManager()->removeTask(jobId);
    }
}

void StockListCrawler::createTask() {
    if (candidates.empty()) {
        return;
    }
    const HexItem* first = world->getItem(candidates.nearest());
    const int32_t itemType = first->getProperty(HexItem::TYPE);
    const auto [firstOnTile, firstTile] = HexItemReachabilityCalculator::getItemTile(world, first);
    if (!firstOnTile || claimedElsewhere(candidates.nearest())) {
        candidates.dropNearest();
        return;
    }
    int64_t load = 0;
    bool any = false;
    const std::vector<uint64_t> taken =
        candidates.take(MAX_CANDIDATES_PER_JOB, [this, itemType, &firstTile, &load, &any](uint64_t itemId) {
            const HexItem* item = world->getItem(itemId);
            const auto [onTile, tile] = HexItemReachabilityCalculator::getItemTile(world, item);
            if (item->getProperty(HexItem::TYPE) != itemType || !onTile ||
                targetDistance(tile, firstTile) >= JOB_RADIUS || claimedElsewhere(itemId)) {
                return false;
            }
            const int32_t weight = item->getProperty(HexItem::WEIGHT);
            if (any && load + weight > JOB_LOAD) {
                return false;
            }
            any = true;
            load += weight;
            return true;
        });

    // Independent steps: a pick that fails leaves the other picks and the
    // stocking of what was picked to go on.
    auto job = std::make_unique<HexMultiTask>(taskClass, cityId, world, true);
    int32_t units = 0;
    for (uint64_t itemId : taken) {
        const int32_t stack = world->getItem(itemId)->getProperty(HexItem::CURRENT_STACK_SIZE);
        units += stack;
        const uint64_t pickId =
            addWatchedSubtask(world, *job, std::make_unique<HexPickItemTask>(taskClass, cityId, itemId, stack, world));
        pickAbortSubscriptions[pickId] = EventHandler::subscribeToFilteredEvent<unsigned long long>(
            HexEvent::TASK_ABORT_REQUEST_EVENT, HexEvent::TASK_ID, pickId,
            [this, pickId](HexEvent* /*event*/) { processPickAbortEvent(pickId); }, subscriptionLabel());
        candidates.hold(itemId);
    }
    auto stocking = std::make_unique<HexStockItemTask>(taskClass, cityId, taken.front(), units, world);
    stocking->setStockCarriedOfType();
    addWatchedSubtask(world, *job, std::move(stocking));

    openJobs.emplace(publishTask(world, cityTaskManager, std::move(job)), TickHandler::getInstance()->getTick());
}

void StockListCrawler::processPickAbortEvent(uint64_t pickId) {
    const auto* pick = dynamic_cast<const HexPickItemTask*>(world->getTaskManager()->getTask(pickId));
    if (pick == nullptr) {
        return;
    }
    // A pick asks for its abort when its citizen's walk ends short of the
    // item or when the item is deleted; every other failure (full hands, a
    // full load, another task's claim) ends it without one. An item that
    // still lies where it lay is out of reach from the city.
    const std::optional<HexCoord> tile = looseItemTile(world, cityId, world->getItem(pick->itemId));
    if (!tile) {
        return;
    }
    FailedItem& failed = failedItems[pick->itemId];
    if (failed.tile != *tile) {
        failed = FailedItem{*tile, 0, 0};
    }
    failed.failures = std::min(failed.failures + 1, 16);
    const uint64_t pause = uint64_t{FAILED_PICK_PAUSE} << (failed.failures - 1);
    failed.retryTick = static_cast<uint32_t>(
        std::min<uint64_t>(TickHandler::getInstance()->getTick() + pause, std::numeric_limits<uint32_t>::max()));
}

bool StockListCrawler::anyItemLoose(uint64_t jobId) const {
    // Someone else took the items meanwhile (a harvester packing its harvest,
    // a hungry citizen): every pick of the job would fail at its first look.
    const HexTaskManager* tasks = world->getTaskManager();
    const auto* job = dynamic_cast<const HexMultiTask*>(tasks->getTask(jobId));
    if (job == nullptr) {
        return true;
    }
    for (uint64_t step : job->getAllTasks()) {
        const auto* pick = dynamic_cast<const HexPickItemTask*>(tasks->getTask(step));
        if (pick != nullptr && looseItemTile(world, cityId, world->getItem(pick->itemId))) {
            return true;
        }
    }
    return false;
}

bool StockListCrawler::claimedElsewhere(uint64_t itemId) const {
    // An item on the lists of two creators (a hatchet is a tool and a
    // weapon), or one that a crafting or planting job is fetching, already has
    // its task: a second job's pick could only fail on the claim.
    const HexTaskItemClaimManager* claims = world->getTaskItemClaimManager();
    return claims != nullptr && claims->getItemClaim(itemId, cityId) != 0;
}

void StockListCrawler::validateFinishedTask(uint64_t taskId) {
    HexTask* task = world->getTaskManager()->getTask(taskId);
    if (task->getTaskType() == HexTask::PICK_ITEM) {
        pickAbortSubscriptions.erase(taskId);
        candidates.release(static_cast<HexPickItemTask*>(task)->itemId);
    } else if (task->getTaskType() == HexTask::STOCK_ITEM) {
        candidates.release(static_cast<HexStockItemTask*>(task)->getItemId());
    } else if (task->getTaskType() == HexTask::MULTI_TASK) {
        openJobs.erase(taskId);
    }
    unsubscribeFromTask(taskId);
}
