/*
 * Runs the shared machinery of the city task creators: periodic passes, watches on the crawler and
 * on task ends, and the hand-over of tasks to the task manager and the city's pool. startPasses
 * begins a chain of one-shot tick events in which each pass books the next. Crawler callbacks
 * report finds to the derived creator, whose pass can turn them into tasks through addSubtask and
 * publishTask. The end of a watched task comes back through validateFinishedTask. The handles of
 * these watches are members, so no watch outlasts its creator.
 */
#include "tasks/city_tasks/TaskCreator.h"

#include "HexIdMaker.h"
#include "HexWorld.h"
#include "TickHandler.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "cities/HexCity.h"
#include "cities/HexCityCrawler.h"
#include "cities/HexCityManager.h"
#include "cities/HexCityTileTracker.h"
#include "geometry/HexCoord.h"
#include "items/HexItem.h"
#include "items/HexItemReachabilityCalculator.h"
#include "random/HexRandom.h"
#include "tasks/HexCityTaskManager.h"
#include "tasks/HexTaskManager.h"
#include "tasks/task_types/HexMultiTask.h"

#include <cstdlib>

TaskCreator::TaskCreator() : id(HexIdMaker::getInstance()->getUniqueId()) {}

// Defined here because the header only forward-declares EventSubscription, and destroying the
// handles needs the complete type. The tick and task callbacks capture this, so their handles must
// go with the creator.
TaskCreator::~TaskCreator() {
    tickSubscription.reset();
    taskSubscriptions.clear();
    crawlerSubscriptions.clear();
}

// An override has to call unsubscribeFromTask itself; with this base version the handle stays in
// taskSubscriptions until the creator is destroyed.
void TaskCreator::validateFinishedTask(uint64_t /*taskId*/) {}

void TaskCreator::processTickUpdateEvent(HexEvent* /*event*/) {}

bool TaskCreator::checkConditions() const {
    for (const Condition& condition : conditions) {
        if (!condition()) {
            return false;
        }
    }
    return true;
}

void TaskCreator::startPasses(int32_t period) {
    passPeriod = period;
    schedulePass(firstPassTick(period));
}

void TaskCreator::schedulePass(uint32_t tick) {
    tickSubscription = EventHandler::subscribeToTickEvent(
        tick,
        [this](HexEvent* event) {
            processTickUpdateEvent(event);
            // Assigns a new handle over that of the one-shot now running. The tick is read after
            // the pass: a pass run at tick 1137 with period 200 books 1337.
            schedulePass(nextPassTick(passPeriod));
        },
        subscriptionLabel());
}

// The city must already be known to the manager, since its pointer is used untested; a null
// crawler just leaves no watch. Handles collect in one list, so a creator may watch several lists.
void TaskCreator::watchCrawledCreatures(HexWorld* world, uint64_t cityId, uint64_t creatureListId,
                                        std::function<void(uint64_t, int32_t)> found) {
    if (HexCityCrawler* crawler = world->getCityManager()->getCity(cityId)->getCityCrawler()) {
        crawlerSubscriptions.push_back(crawler->subscribeToCreatureList(creatureListId, std::move(found)));
    }
}

void TaskCreator::watchCrawledItems(HexWorld* world, uint64_t cityId, uint64_t itemListId,
                                    std::function<void(uint64_t, int32_t)> found) {
    if (HexCityCrawler* crawler = world->getCityManager()->getCity(cityId)->getCityCrawler()) {
        crawlerSubscriptions.push_back(crawler->subscribeToItemList(itemListId, std::move(found)));
    }
}

void TaskCreator::watchCrawledTiles(HexWorld* world, uint64_t cityId, uint64_t tileListId,
                                    std::function<void(const HexCoord&, uint64_t, int32_t)> found) {
    if (HexCityCrawler* crawler = world->getCityManager()->getCity(cityId)->getCityCrawler()) {
        crawlerSubscriptions.push_back(crawler->subscribeToTileList(tileListId, std::move(found)));
    }
}

uint32_t TaskCreator::firstPassTick(int32_t period) {
    // The draw starts at 1, so the first pass is never booked for the current tick: at tick 1000
    // with period 200 it falls in 1001 to 1200.
    return TickHandler::getInstance()->getTick() + static_cast<uint32_t>(HexRandom::getUniformInt(1, period));
}

uint32_t TaskCreator::nextPassTick(int32_t period) {
    return TickHandler::getInstance()->getTick() + static_cast<uint32_t>(period);
}

// The id is captured, so the handler needs nothing from the event. Subscribing again under the
// same id replaces the earlier handle.
void TaskCreator::subscribeToTask(uint64_t taskId) {
    taskSubscriptions[taskId] = EventHandler::subscribeToFilteredEvent<unsigned long long>(
        HexEvent::TASK_ERASED_EVENT, HexEvent::TASK_ID, taskId,
        [this, taskId](HexEvent* /*event*/) { validateFinishedTask(taskId); }, subscriptionLabel());
}

// Usually called from inside the very callback whose handle it erases, hence as the last step
// there. An id without a watch is ignored.
void TaskCreator::unsubscribeFromTask(uint64_t taskId) { taskSubscriptions.erase(taskId); }

uint64_t TaskCreator::addSubtask(HexWorld* world, HexMultiTask& job, std::unique_ptr<HexTask> subtask) {
    // The task manager gives out the id, so the subtask must be registered before the job can list
    // it.
    const uint64_t subtaskId = world->getTaskManager()->addTask(std::move(subtask));
    job.addTask(subtaskId);
    return subtaskId;
}

uint64_t TaskCreator::addWatchedSubtask(HexWorld* world, HexMultiTask& job, std::unique_ptr<HexTask> subtask) {
    const uint64_t subtaskId = addSubtask(world, job, std::move(subtask));
    subscribeToTask(subtaskId);
    return subtaskId;
}

uint64_t TaskCreator::publishTask(HexWorld* world, HexCityTaskManager* cityTaskManager,
                                  std::unique_ptr<HexTask> task) {
    const uint64_t taskId = world->getTaskManager()->addTask(std::move(task));
    // The pool takes an id, not the task, so registration comes first. A job should have all its
    // subtasks by now, because from here on the pool knows it.
    cityTaskManager->addTask(taskId);
    subscribeToTask(taskId);
    return taskId;
}

std::optional<HexCoord> TaskCreator::looseItemTile(HexWorld* world, uint64_t cityId, const HexItem* item) {
    const auto [onTile, tile] = HexItemReachabilityCalculator::getItemTile(world, item);
    if (item->getProperty(HexItem::VALID) != 1 || !onTile) {
        return std::nullopt;
    }
    const uint64_t tileCity = world->getCityTileTracker()->getTileCity(tile);
    // City 0 means unowned ground. For a creator of city 7, tiles of city 0 or 7 pass and a tile
    // of city 9 gives nullopt.
    if (tileCity != 0 && tileCity != cityId) {
        return std::nullopt;
    }
    return tile;
}

int32_t TaskCreator::targetDistance(const HexCoord& a, const HexCoord& b) {
    // Three columns apart at heights 5 and 7 gives 3 + 2 = 5.
    return a.getDistance2d(b) + std::abs(a.z - b.z);
}
