/*
 * Supplies the walk-and-update cycle on which executors that act at a place are built. Starting
 * runs updateState, which a subclass fills in; it may set a walking target, and when the walk ends
 * well an update is booked that runs updateState again. At most one update is pending at a time,
 * and one that falls due while the executor is stopped is dropped. The helpers for claims, carried
 * items and abilities look up world state on each call and keep no copy.
 */
#include "tasks/executors/OnLocationExecutor.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "behavior/HexCreatureMover.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "events/EventSubscription.h"
#include "events/SubscriptionLabel.h"
#include "cities/HexCityInhabitantTracker.h"
#include "creatures/HexCreature.h"
#include "items/HexInventoryTracker.h"
#include "items/HexItem.h"
#include "items/HexItemReachabilityCalculator.h"
#include "abilities/HexAbility.h"
#include "tasks/HexTask.h"
#include "tasks/HexTaskItemClaimManager.h"
#include "tasks/HexTaskManager.h"
#include "terrain/HexTerrainReachabilityCalculator.h"

namespace {

uint32_t now() { return TickHandler::getInstance()->getTick(); }

std::string flag(bool value) { return value ? "1" : "0"; }

} // namespace

OnLocationExecutor::OnLocationExecutor(uint64_t taskId, uint64_t creatureId, uint64_t cityId, HexWorld* world,
                                       ResultCallback resultCallback)
    : TaskExecutor(taskId, creatureId, cityId, world, std::move(resultCallback)),
      // Through the virtual call, so that a subclass's endPath is the one run.
      mover(std::make_unique<HexCreatureMover>(creatureId, world, [this](bool reached) { endPath(reached); })) {
    // The creature acts on what lies within its reach above or below it, so
    // the walk may end that many levels off the target.
    mover->setStopDistanceVertical(
        HexTerrainReachabilityCalculator::getReachableHeight(world->getCreature(creatureId)));
}

// The mover goes first, so that no walk end can reach a half-destroyed executor.
OnLocationExecutor::~OnLocationExecutor() {
    mover.reset();
    tickUpdateSubscription.reset();
}

// The mover is started before updateState, which may give it a target at once. Running the update
// here also makes up for one dropped while stopped.
void OnLocationExecutor::start() {
    active = true;
    mover->start();
    lastUpdateTick = now();
    updateState();
}

// The pending update is left booked; when it fires, the active flag turns it away.
void OnLocationExecutor::stop() {
    active = false;
    mover->stop();
}

// The update already held wins, even if the new request is for an earlier tick: with one held for
// tick 200, a call at tick 150 with a delay of 10 still leads to an update at 200.
void OnLocationExecutor::scheduleUpdate(uint32_t delay) {
    if (tickUpdateSubscription) {
        scheduleSkippedTick = now();
        return;
    }
    scheduledTick = now() + delay;
    tickUpdateSubscription = EventHandler::subscribeToTickEvent(
        scheduledTick, [this](HexEvent* event) { processTickUpdateEvent(event); }, subscriptionLabel());
}

void OnLocationExecutor::processTickUpdateEvent(HexEvent*) {
    // Released first so that updateState may schedule the next update. The
    // bus keeps the running callable alive until its dispatch ends.
    tickUpdateSubscription.reset();
    scheduledTick = 0;
    if (!active) {
        droppedWhileInactiveTick = now();
        return;
    }
    lastUpdateTick = now();
    updateState();
}

// A walk that succeeds only books an update, so the subclass judges reach again by itself. A
// failed walk goes to the subclass's abortTask, which may do more than send the abort, such as
// putting an item down.
void OnLocationExecutor::endPath(bool reached) {
    endPathTick = now();
    targetReached = reached;
    if (reached) {
        scheduleUpdate(UPDATE_DELAY);
    } else {
        abortTask();
    }
}

// A tick under "schedule skipped" means a request was folded into an update already held; one
// under "dropped while inactive" means an update fell due after stop.
std::string OnLocationExecutor::getDebugDetail() const {
    std::string text = TaskExecutor::getDebugDetail();
    text += "active: " + flag(active) + "\n";
    text += "task finished: " + flag(taskFinished) + " result: " + to_string(taskResult) + "\n";
    text += "tick update held: " + flag(tickUpdateSubscription != nullptr) +
            " scheduled: " + tickToDebugStr(scheduledTick) + "\n";
    text += "last update: " + tickToDebugStr(lastUpdateTick) +
            " dropped while inactive: " + tickToDebugStr(droppedWhileInactiveTick) + "\n";
    text += "schedule skipped (update already held): " + tickToDebugStr(scheduleSkippedTick) + "\n";
    text += "end path: " + tickToDebugStr(endPathTick) + " target reached: " + flag(targetReached) + "\n";
    return text + mover->getDebugDetail();
}

HexTask* OnLocationExecutor::getTask() const { return world->getTaskManager()->getTask(taskId); }

HexCreature* OnLocationExecutor::getCreature() const { return world->getCreature(creatureId); }

// Asks the tracker for the creature's present city instead of using cityId; 0 when the world has
// no tracker.
uint64_t OnLocationExecutor::getCreatureCity() const {
    const HexCityInhabitantTracker* inhabitants = world->getCityInhabitantTracker();
    return inhabitants != nullptr ? inhabitants->getCreatureCity(creatureId) : 0;
}

// The claim is made for the creature's city under the task's claim id. A world without a claim
// manager grants every claim.
bool OnLocationExecutor::claimItem(uint64_t itemId, const HexTask* task) const {
    HexTaskItemClaimManager* claims = world->getTaskItemClaimManager();
    return claims == nullptr || claims->claimItem(itemId, getCreatureCity(), task->getClaimId());
}

void OnLocationExecutor::clearItemClaim(uint64_t itemId, const HexTask* task) const {
    if (HexTaskItemClaimManager* claims = world->getTaskItemClaimManager()) {
        claims->clearItemClaim(itemId, getCreatureCity(), task->getClaimId());
    }
}

// The container id is read only once the item is known to be valid and in a container. An item in
// someone else's container, or in a world without an inventory tracker, does not count as carried.
bool OnLocationExecutor::isCarried(const HexItem* item) const {
    const HexInventoryTracker* inventories = world->getInventoryTracker();
    return item->getProperty(HexItem::VALID) == 1 && item->getLocationType() == HexItem::ON_CONTAINER &&
           inventories != nullptr && inventories->getContainerOwner(item->getPosContainerId()) == creatureId;
}

// The order of the checks matters. A finished task is reported first, because after a successful
// drop the item is no longer carried and the last check would turn success into failure. A refused
// claim comes next and fails the task. An item that is gone leads to an abort if the executor has
// already acted, else to a plain failure.
bool OnLocationExecutor::goesOnWithCarriedItem(bool claimed, const HexItem* item, bool hasActed) {
    if (taskFinished) {
        report();
        return false;
    }
    if (!claimed) {
        finish(TASK_FAILED);
        report();
        return false;
    }
    if (!isCarried(item)) {
        if (hasActed) {
            abortTask();
        } else {
            resultCallback(taskId, TASK_FAILED);
        }
        return false;
    }
    return true;
}

uint64_t OnLocationExecutor::getInventoryId() const {
    return static_cast<uint64_t>(getCreature()->getProperty(HexCreature::INVENTORY_ID,
                                                            HexCreature::EFFECTIVE_PROPERTIES));
}

void OnLocationExecutor::walkTo(const HexCoord& pos) { mover->setTargetPos(pos); }

void OnLocationExecutor::sendAbort() {
    EventHandler::addEvent(HexEvent::makeTaskAbortRequestEvent(taskId));
    resultCallback(taskId, TASK_FAILED);
}

// The creature's own abilities come before those of carried items, and the first match in its list
// is taken. The answer is 0 when neither has the type, so callers must check for it.
uint64_t OnLocationExecutor::findAbilityOfType(uint64_t abilityTypeId) const {
    for (const uint64_t abilityId : getCreature()->getAbilities()) {
        if (world->getAbility(abilityId)->getTypeId() == abilityTypeId) return abilityId;
    }
    uint64_t found = 0;
    HexItemReachabilityCalculator::iterateContainer(world, getInventoryId(), [&](HexItem* item) {
        for (const uint64_t abilityId : item->getAbilities()) {
            if (world->getAbility(abilityId)->getTypeId() == abilityTypeId) {
                found = abilityId;
                return true;
            }
        }
        return false;
    });
    return found;
}
