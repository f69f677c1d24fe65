/*
 * Keeps a set of nearby tiles up to date from proximity events and turns it into harvest tasks.
 * The set and the tick of the last queued task decide the score in updateState, which tells the
 * brain when start is worth calling. A start queues one task and goes back through updateState,
 * which lowers the score and books a look on the next tick.
 */
#include "behavior/behaviors/BehaviorCreateHarvestTask.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "cities/HexCityInhabitantTracker.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "proximity/HexProximityDetector.h"
#include "random/HexRandom.h"
#include "tasks/HexCreatureTaskDirector.h"
#include "tasks/HexCreatureTaskManager.h"
#include "tasks/HexTaskManager.h"
#include "tasks/task_types/HexUseAbilityTypeOnTerrainTask.h"
#include "tasks/task_types/HexUseTileTask.h"

BehaviorCreateHarvestTask::BehaviorCreateHarvestTask(HexWorld* world, unsigned long long tileTypeId,
                                                     unsigned long long abilityTypeId)
    : HexBehavior(world), tileTypeId(tileTypeId), abilityTypeId(abilityTypeId) {}

BehaviorCreateHarvestTask::~BehaviorCreateHarvestTask() {
    recheckSubscription.reset();
    subscriptions.clear();
}

void BehaviorCreateHarvestTask::initialize(unsigned long long creatureId, ScoreCallback scoreCallback) {
    HexBehavior::initialize(creatureId, std::move(scoreCallback));
    if (HexProximityDetector* proximity = world->getProximityDetector()) {
        subscriptions.push_back(proximity->subscribeToTileProximityEvent(
            creatureId, tileTypeId, TILE_RADIUS, [this](HexEvent* event) { processTileProximityEvent(event); }));
    }
}

void BehaviorCreateHarvestTask::processTileProximityEvent(HexEvent* event) {
    const auto pos = event->getValue<HexCoord>(HexEvent::POS);
    // The subscription delivers entering and leaving alike; whatever is not an entry removes the
    // tile.
    if (event->getType() == HexEvent::TILE_ENTER_PROXIMITY_EVENT) {
        knownTiles.insert(pos);
    } else {
        knownTiles.erase(pos);
    }
    updateState();
}

void BehaviorCreateHarvestTask::updateState() {
    const uint32_t now = TickHandler::getInstance()->getTick();
    int next = 1;
    if (knownTiles.empty()) {
        next = -1;
    } else if (lastTaskTick == now) {
        // A task queued on tick 500 gives score -1 for the rest of that tick and a re-check at
        // 501, where the ticks differ and the score returns to 1 if tiles remain. Further tile
        // events within tick 500 replace the pending re-check instead of adding another.
        recheckSubscription = EventHandler::subscribeToTickEvent(
            now + 1, [this](HexEvent*) { updateState(); }, subscriptionLabel());
        next = -1;
    }
    // Only a change is reported, so a run of tile events with the same outcome does not reach the
    // brain.
    if (next != score) {
        score = next;
        reportScore(score);
    }
}

void BehaviorCreateHarvestTask::start() {
    if (knownTiles.empty()) {
        return;
    }
    const HexCoord from = world->getCreature(creature)->getPos();
    // A random first pick, then the strictly nearer ones in coordinate order;
    // a tile next to the creature (or under it) ends the search.
    HexCoord best = HexRandom::randFromSet(knownTiles);
    // The random pick matters for ties: with tiles at distances 5, 3 and 3, picking the last keeps
    // it, since the other 3 is not strictly nearer, while picking the 5 leads to the first 3.
    int64_t bestDistance = getTargetDistance(from, best);
    for (const HexCoord& tile : knownTiles) {
        const int64_t distance = getTargetDistance(from, tile);
        if (distance < bestDistance) {
            best = tile;
            if (distance <= 1) {
                break;
            }
            bestDistance = distance;
        }
    }
    const HexCityInhabitantTracker* inhabitants = world->getCityInhabitantTracker();
    const uint64_t cityId = inhabitants != nullptr ? inhabitants->getCreatureCity(creature) : 0;
    std::unique_ptr<HexTask> task;
    if (abilityTypeId != 0) {
        task = std::make_unique<HexUseAbilityTypeOnTerrainTask>(0, cityId, abilityTypeId, best, world);
    } else {
        task = std::make_unique<HexUseTileTask>(0, cityId, best, world);
    }
    // The task manager takes ownership and hands out the id, so the task must be added there
    // before the creature's queue can refer to it.
    const uint64_t taskId = world->getTaskManager()->addTask(std::move(task));
    world->getCreatureTaskDirector()->getCreatureTaskManager(creature)->addTask(taskId);
    // Set before updateState, which would otherwise see no task queued on this tick and leave the
    // score at 1.
    lastTaskTick = TickHandler::getInstance()->getTick();
    updateState();
}
