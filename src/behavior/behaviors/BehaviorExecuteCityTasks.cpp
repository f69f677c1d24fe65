#include "behavior/behaviors/BehaviorExecuteCityTasks.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "behavior/jobs/HexJobLibrary.h"
#include "behavior/jobs/HexJobManager.h"
#include "cities/HexCityInhabitantTracker.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "pathfinding/HexGlobalPathFinder.h"
#include "random/HexRandom.h"
#include "tasks/HexCityTaskDirector.h"
#include "tasks/HexCityTaskManager.h"
#include "tasks/HexTask.h"
#include "tasks/HexTaskManager.h"
#include "tasks/executors/TaskExecutorMaker.h"
#include "tasks/task_types/HexMultiTask.h"

namespace {

// Ticks between a look that found nothing and the next one: this plus 0 to 10.
constexpr uint32_t RECHECK_DELAY = 200;
constexpr int32_t RECHECK_SPREAD = 10;

// Whether the task (for a multi task, its current step) is a pick.
bool beginsWithPick(uint64_t taskId, const HexWorld* world) {
    const HexTaskManager* tasks = world->getTaskManager();
    if (tasks == nullptr || !tasks->hasTask(taskId)) return false;
    const HexTask* task = tasks->getTask(taskId);
    if (const auto* multi = dynamic_cast<const HexMultiTask*>(task)) {
        const uint64_t step = multi->getCurrentTask();
        if (step == 0 || !tasks->hasTask(step)) return false;
        task = tasks->getTask(step);
    }
    return task->getTaskType() == HexTask::PICK_ITEM;
}

} // namespace

BehaviorExecuteCityTasks::BehaviorExecuteCityTasks(HexWorld* world, int maxDistance)
    : BehaviorExecuteTasks(world), maxDistance(maxDistance),
      poolLookup([world](uint64_t cityId) -> HexCityTaskManager* {
          HexCityTaskDirector* director = world != nullptr ? world->getCityTaskDirector() : nullptr;
          return director != nullptr ? director->getCityTaskManager(cityId) : nullptr;
      }),
      routesReady([world] { return HexGlobalPathFinder::routesReadyOrLongWaited(world); }) {}

BehaviorExecuteCityTasks::~BehaviorExecuteCityTasks() = default;

void BehaviorExecuteCityTasks::initialize(unsigned long long creatureId, ScoreCallback scoreCallback) {
    HexBehavior::initialize(creatureId, std::move(scoreCallback));
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::CITY_ASSIGNED_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processCityAssignedEvent(event); }, subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::DEATH_EVENT, HexEvent::CREATURE_ID, creatureId, [this](HexEvent* event) { processDeathEvent(event); },
        subscriptionLabel()));
    // A brain started after the creature joined its city (a new brain, a
    // loaded world, a citizen made and assigned before its brain runs) would
    // never hear the assignment again.
    if (const HexCityInhabitantTracker* inhabitants = world != nullptr ? world->getCityInhabitantTracker() : nullptr) {
        currentCityId = inhabitants->getCreatureCity(creatureId);
    }
}

void BehaviorExecuteCityTasks::processCityAssignedEvent(HexEvent* event) {
    // A held task keeps running for the city it came from.
    currentCityId = event->getValue<uint64_t>(HexEvent::CITY_ID);
    checkTasks();
}

void BehaviorExecuteCityTasks::processTickEvent(HexEvent*) { checkTasks(); }

uint64_t BehaviorExecuteCityTasks::takeTask() {
    const HexJobManager* jobs = world->getJobManager();
    const uint64_t jobId = jobs != nullptr ? jobs->getCreatureJob(creature) : 0;
    const std::vector<uint64_t>& taskClasses = HexJobLibrary::getInstance()->getJobDef(jobId).taskClasses;
    HexCityTaskManager* pool = currentCityId != 0 ? poolLookup(currentCityId) : nullptr;
    if (pool == nullptr || taskClasses.empty()) {
        return 0;
    }
    const HexCoord pos = world->getCreature(creature)->getPos();
    // A task the creature would give up at once for its own sake (a pick it
    // has no room for) stays in the pool for a citizen who can do it: taken,
    // it would fail within a tick and be lost to the city until its creator
    // makes it again, and a loaded citizen would take and drop every such job.
    // Before the waypoint graph is linked, a walk beyond a local search finds
    // no route: a pick taken then would fail however near its item lies.
    const bool routes = routesReady();
    const HexCityTaskManager::TaskFilter canBegin = [this, routes](uint64_t taskId) {
        if (!routes && beginsWithPick(taskId, world)) return false;
        return TaskExecutorMaker::canBegin(taskId, creature, world);
    };
    return maxDistance <= 0 ? pool->getAvailableTask(taskClasses, pos, canBegin)
                            : pool->getAvailableTask(taskClasses, pos, maxDistance, canBegin);
}

void BehaviorExecuteCityTasks::nothingFound() {
    nextCheckTick = TickHandler::getInstance()->getTick() + RECHECK_DELAY +
                    static_cast<uint32_t>(HexRandom::getUniformInt(0, RECHECK_SPREAD));
    recheckSubscription = EventHandler::subscribeToTickEvent(
        nextCheckTick, [this](HexEvent* event) { processTickEvent(event); }, subscriptionLabel());
}

std::string BehaviorExecuteCityTasks::getSourceDebugLine() const {
    return "city: " + std::to_string(currentCityId) + " next task check: " + tickToDebugStr(nextCheckTick);
}
