/*
 * Brings one creature to a target cell, falling back step by step: a local path first, then a
 * global route walked as a series of local legs, then some random steps and one more local try. It
 * is a state machine in which changeState runs the enter function that begins a state's work, and
 * a later update decides what follows. Updates come from a single pending tick subscription,
 * renewed by setTargetPos, by the path mover's score reports and by the global path result. They
 * act only while the mover is active, so start belongs before setTargetPos. Each entry into
 * FINISHED calls the done callback with whether the creature is close enough to the target.
 */
#include "behavior/HexCreatureMover.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "behavior/HexCreaturePathLogger.h"
#include "behavior/HexCreaturePathMover.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "pathfinding/HexGlobalPathThreader.h"

#include <cstdlib>

namespace {

uint32_t now() { return TickHandler::getInstance()->getTick(); }

} // namespace

HexCreatureMover::HexCreatureMover(uint64_t creatureId, HexWorld* world, std::function<void(bool)> done)
    : creature(creatureId), world(world), pathMover(std::make_unique<HexCreaturePathMover>(world)),
      doneCallback(std::move(done)) {
    // The path mover receives a filled config before initialize hooks up its score reports, which
    // are what drive this mover between ticks.
    refreshPathConfig();
    pathMover->setPathConfig(pathConfig);
    pathMover->initialize(creature, [this](unsigned long long id, int score) { goToLocationUpdateScore(id, score); });
}

// The route request and the pending update are dropped first, since their callbacks capture this
// mover and would otherwise outlive it.
HexCreatureMover::~HexCreatureMover() {
    globalPathRequest.reset();
    pendingUpdate.reset();
    doneCallback = nullptr;
    globalPath.clear();
    pathMover.reset();
}

bool HexCreatureMover::isLogging() const {
    const HexCreaturePathLogger* logger = world->getCreaturePathLogger();
    return logger != nullptr && logger->isRunning();
}

void HexCreatureMover::log(const std::string& text) const {
    if (isLogging()) {
        world->getCreaturePathLogger()->addPathLog(creature, pathMover->getId(), text);
    }
}

// Schedules no update itself. A target set while inactive waits until setTargetPos is called
// again, which schedules one even for an unchanged position.
void HexCreatureMover::start() {
    active = true;
    pathMover->start();
}

void HexCreatureMover::stop() {
    // Cleared before the path mover stops, so a -1 score it reports from there is recorded but
    // schedules nothing. An update already pending still fires and is dropped in
    // processTickUpdateEvent.
    active = false;
    pathMover->stop();
}

// Forgets earlier failures so that the fallbacks are available again; the state and the target
// stay as they are.
void HexCreatureMover::clear() {
    randomWalkSteps = 0;
    globalPathFailed = false;
    pathMover->setTargetLocation(HexCoord(), false);
}

void HexCreatureMover::cancelPending() {
    pendingUpdate.reset();
    updateScheduledTick = 0;
    globalPathRequest.reset();
    // With the wait ended and the route list empty since the request, an update in
    // INITIALIZING_GLOBAL_PATH counts the route as failed and falls back to GOING_TO_TARGET.
    waitingForGlobalPath = false;
    pathMover->cancelPending();
}

// The distance is kept twice because pathConfig is overwritten with the waypoint distances while a
// route is followed; stopDistance is the copy that the enter functions restore from.
void HexCreatureMover::setStopDistance(int distance) {
    stopDistance = distance;
    pathConfig.stop_distance = distance;
    pathMover->setPathConfig(pathConfig);
}

void HexCreatureMover::setStopDistanceVertical(int distance) {
    stopDistanceVertical = distance;
    pathConfig.vertical_stop_distance = distance;
    pathMover->setPathConfig(pathConfig);
}

uint64_t HexCreatureMover::getPathMoverId() const { return pathMover->getId(); }

// Starts from a config built for the creature and lays the mover's own settings over it. The path
// mover sees the result only at the next setPathConfig.
void HexCreatureMover::refreshPathConfig() {
    pathConfig = HexSuperPathFinder::createPathConfig(world, creature);
    pathConfig.path_type = HexSuperPathFinder::REACH;
    pathConfig.search_limit = SEARCH_LIMIT;
    pathConfig.stop_distance = stopDistance;
    pathConfig.vertical_stop_distance = stopDistanceVertical;
    pathConfig.keep_partial_result = false;
    pathConfig.blocked_give_up_ticks = BLOCKED_GIVE_UP_TICKS;
}

HexCoord HexCreatureMover::getArrivalPos() const {
    const HexCreature* self = world->getCreature(creature);
    // A creature in the middle of a step counts as standing in the cell it is stepping into, so
    // arrival is judged by where the step ends.
    if (self->getProperty(HexCreature::MOVE_STATE, HexCreature::EFFECTIVE_PROPERTIES) == 1) {
        return self->getTargetPos();
    }
    return self->getPos();
}

bool HexCreatureMover::isPosReached(const HexCoord& position, int stop, int verticalStop) const {
    const HexCoord arrival = getArrivalPos();
    // Horizontal and vertical distance are limited separately and inclusively. With limits of 1
    // and 0, a neighbouring cell on the same level is reached, but the cell directly below is not.
    return arrival.getDistance2d(position) <= stop && std::abs(arrival.z - position.z) <= verticalStop;
}

void HexCreatureMover::scheduleUpdate(int delay) {
    updateScheduledTick = now() + static_cast<uint32_t>(delay);
    // There is one slot, so a new update replaces the pending one whichever is due first: a path
    // mover report during a random walk pulls the next update forward to the following tick.
    pendingUpdate = EventHandler::subscribeToTickEvent(
        updateScheduledTick, [this](HexEvent* event) { processTickUpdateEvent(event); }, subscriptionLabel());
}

void HexCreatureMover::processTickUpdateEvent(HexEvent*) {
    // Reset before updateState runs, as that may schedule the next update and set this field
    // again.
    updateScheduledTick = 0;
    if (!active) {
        droppedUpdateTick = now();
        return;
    }
    lastUpdateTick = now();
    updateState();
}

void HexCreatureMover::updateState() {
    // Being stuck overrides the state and ends the trip. Only a new INITIALIZING clears it, and a
    // mover already in FINISHED is left alone so that the done callback does not run twice.
    if (stuck) {
        if (state != FINISHED) {
            changeState(FINISHED);
        }
        return;
    }
    switch (state) {
    case INITIALIZING: updateInitializingState(); break;
    case GOING_TO_TARGET: updateGoingToTargetState(); break;
    case INITIALIZING_GLOBAL_PATH: updateInitializingGlobalPathState(); break;
    case FOLLOWING_GLOBAL_PATH: updateFollowingGlobalPathState(); break;
    case RANDOM_WALK: updateRandomWalkState(); break;
    case FINISHED: updateFinishedState(); break;
    default: break;
    }
}

void HexCreatureMover::changeState(HexCreatureMoverState newState) {
    if (isLogging()) {
        log("State: " + moverStateToStr(newState));
    }
    // Both fields are set before the enter function runs, because enterRandomWalkState reads
    // previousState and the done callback in enterFinishedState may set a new target, which
    // changes the state again from inside this call.
    previousState = state;
    state = newState;
    stateEnteredTick = now();
    switch (newState) {
    case INITIALIZING: enterInitializingState(); break;
    case GOING_TO_TARGET: enterGoingToTargetState(); break;
    case INITIALIZING_GLOBAL_PATH: enterInitializingGlobalPathState(); break;
    case FOLLOWING_GLOBAL_PATH: enterFollowingGlobalPathState(); break;
    case RANDOM_WALK: enterRandomWalkState(); break;
    case FINISHED: enterFinishedState(); break;
    default: break;
    }
}

void HexCreatureMover::enterInitializingState() {
    stuck = false;
    // A trip takes up the creature's movement properties, brain and rope as they are now.
    refreshPathConfig();
}

// The search begins here, not in setTargetPos, so several target changes within one tick lead to a
// single path search for the last one.
void HexCreatureMover::updateInitializingState() { changeState(GOING_TO_TARGET); }

void HexCreatureMover::enterGoingToTargetState() {
    pathConfig.path_type = HexSuperPathFinder::REACH;
    pathConfig.stop_distance = stopDistance;
    pathConfig.vertical_stop_distance = stopDistanceVertical;
    // When the creature is already there no path is asked for, so no score report would follow;
    // the scheduled update is what ends the trip.
    if (isPosReached(target, stopDistance, stopDistanceVertical)) {
        scheduleUpdate(1);
        return;
    }
    pathMover->setPathConfig(pathConfig);
    pathMover->setTargetLocation(target, true);
}

// While a local path runs, nothing is decided. Once it has ended short of the target, the global
// route comes first, then the random walk; a walk that used up its steps leaves the counter at the
// limit, so a further failure finishes the trip.
void HexCreatureMover::updateGoingToTargetState() {
    if (localMoverRunning != 0) {
        return;
    }
    if (isPosReached(target, pathConfig.stop_distance, pathConfig.vertical_stop_distance)) {
        changeState(FINISHED);
    } else if (!globalPathFailed) {
        changeState(INITIALIZING_GLOBAL_PATH);
    } else if (randomWalkSteps < MAX_RANDOM_STEPS) {
        changeState(RANDOM_WALK);
    } else {
        changeState(FINISHED);
    }
}

void HexCreatureMover::enterInitializingGlobalPathState() {
    const HexCoord position = world->getCreature(creature)->getPos();
    globalPath.clear();
    // Remembers which target the route is calculated for, so setTargetPos can measure how far the
    // target has since moved from it.
    globalPathTarget = target;
    pathConfig.path_type = HexSuperPathFinder::REACH;
    pathConfig.stop_distance = stopDistance;
    pathConfig.vertical_stop_distance = stopDistanceVertical;
    // Set before the request, so that a result delivered during the call is not overwritten by the
    // wait.
    waitingForGlobalPath = true;
    globalPathRequestedTick = now();
    if (HexGlobalPathThreader* threader = world->getGlobalPathThreader()) {
        globalPathRequest =
            threader->findGlobalPath(creature, position, target, pathConfig, [this](std::vector<HexCoord> waypoints) {
                findGlobalPathCb(std::move(waypoints));
            });
    }
    if (isLogging()) {
        log("Calculating global path from " + position.toStr() + " to " + target.toStr());
    }
}

// Only stores the route, where an empty list means none was found. The state changes at the update
// one tick later, outside the threader's callback.
void HexCreatureMover::findGlobalPathCb(std::vector<HexCoord> waypoints) {
    if (isLogging()) {
        log("Global path with size " + std::to_string(waypoints.size()) + " found");
    }
    globalPath = std::move(waypoints);
    waitingForGlobalPath = false;
    globalPathResultTick = now();
    scheduleUpdate(1);
}

void HexCreatureMover::updateInitializingGlobalPathState() {
    if (waitingForGlobalPath) {
        return;
    }
    if (!globalPath.empty()) {
        changeState(FOLLOWING_GLOBAL_PATH);
    } else {
        // Marks the global route as used up, so if the next local try fails as well, the random
        // walk follows instead of another request.
        globalPathFailed = true;
        changeState(GOING_TO_TARGET);
    }
}

void HexCreatureMover::enterFollowingGlobalPathState() {
    // The creature's own cell counts as reached, so the first update starts the first leg.
    waypoint = world->getCreature(creature)->getPos();
    scheduleUpdate(1);
}

void HexCreatureMover::updateFollowingGlobalPathState() {
    pathConfig.stop_distance = WAYPOINT_STOP_DISTANCE;
    pathConfig.vertical_stop_distance = WAYPOINT_STOP_DISTANCE_VERTICAL;
    pathConfig.path_type = HexSuperPathFinder::REACH;
    const bool reached = isPosReached(waypoint, WAYPOINT_STOP_DISTANCE, WAYPOINT_STOP_DISTANCE_VERTICAL);
    if (isLogging()) {
        // Appended piece by piece: GCC 12 misreads a chain of + on temporaries
        // here as an out-of-bounds copy (a false -Warray-bounds).
        std::string line = "pos_reached = ";
        line += reached ? "1" : "0";
        line += " waypoint_pos = ";
        line += waypoint.toStr();
        line += " creature_pos = ";
        line += getArrivalPos().toStr();
        log(line);
    }
    // Waypoints are taken from the back: a list of C, B, A gives legs to A, then B, then C. This
    // comes before the running check, so the next leg can begin while the local mover is still
    // finishing the current one.
    if (reached && !globalPath.empty()) {
        waypoint = globalPath.back();
        globalPath.pop_back();
        pathMover->setPathConfig(pathConfig);
        pathMover->setTargetLocation(waypoint, true);
        return;
    }
    if (localMoverRunning != 0) {
        return;
    }
    // Reached when a leg ends short of its waypoint and also when the last waypoint is behind the
    // creature. In both cases a direct path to the target follows, and the flag prevents an
    // immediate second route request.
    globalPathFailed = true;
    changeState(GOING_TO_TARGET);
}

void HexCreatureMover::enterRandomWalkState() {
    randomWalkSteps = 0;
    // Holds the state that led here, GOING_TO_TARGET, so the walk ends with another local try from
    // the new position.
    randomWalkReturnState = previousState;
    scheduleUpdate(1);
}

void HexCreatureMover::updateRandomWalkState() {
    if (randomWalkSteps >= MAX_RANDOM_STEPS || localMoverRunning != 0) {
        changeState(randomWalkReturnState);
        return;
    }
    // Counted even when no direction is allowed, so the walk of an enclosed creature also comes to
    // an end.
    ++randomWalkSteps;
    if (const auto direction = HexSuperPathFinder::pickRandomAllowedDirection(world, creature)) {
        EventHandler::addEvent(HexEvent::makeCreatureMoveRequestEvent(creature, *direction));
    }
    scheduleUpdate(static_cast<int>(RANDOM_STEP_DELAY));
}

void HexCreatureMover::enterFinishedState() {
    pathMover->setTargetLocation(HexCoord(), false);
    // Measured from the position, not from how the trip ended: a stuck or exhausted trip still
    // reports true if it stopped close enough.
    const bool arrived = isPosReached(target, pathConfig.stop_distance, pathConfig.vertical_stop_distance);
    endPathReportedTick = now();
    // The callback may stop and clear this mover, but never destroys it.
    doneCallback(arrived);
    // If the callback set a new target, that trip is only in INITIALIZING and starts its path at a
    // later update, so resetting here does not cut it off.
    globalPathFailed = false;
    randomWalkSteps = 0;
    pathMover->setTargetLocation(HexCoord(), false);
}

// Late updates after a trip end here without effect; setTargetPos is what leaves this state.
void HexCreatureMover::updateFinishedState() {}

void HexCreatureMover::setTargetPos(HexCoord position) {
    if (isLogging()) {
        log("new_target_pos = " + position.toStr());
    }
    targetSetTick = now();
    if (position != target) {
        const bool onRoute = state == INITIALIZING_GLOBAL_PATH || state == FOLLOWING_GLOBAL_PATH;
        // Measured from the target the route was calculated for, not the previous one, so small
        // shifts add up: three moves of one cell in the same direction count as 3. Levels are
        // added to the flat distance, so two cells and one level also make 3.
        const int moved = position.getDistance2d(globalPathTarget) + std::abs(position.z - globalPathTarget.z);
        target = position;
        // The route is kept but the target is already the new one, so the direct path after the
        // last waypoint leads to the new place.
        if (onRoute && moved <= KEEP_ROUTE_DISTANCE) {
            log("Target moved, keeping global path");
        } else {
            changeState(INITIALIZING);
        }
    } else if (state == FINISHED) {
        changeState(INITIALIZING);
    }
    if (active) {
        scheduleUpdate(1);
    }
}

void HexCreatureMover::goToLocationUpdateScore(unsigned long long, int score) {
    scoreReceivedTick = now();
    // Any score but -1 means the local mover has a path under way. That counts as progress, so the
    // global route and the full number of random steps become available again.
    if (score != -1) {
        localMoverRunning = 1;
        globalPathFailed = false;
        randomWalkSteps = 0;
        return;
    }
    localMoverRunning = 0;
    if (pathMover->isStuck()) {
        // Only noted here; the next update turns it into FINISHED, so the done callback does not
        // run inside the path mover's report.
        stuck = true;
    }
    if (active) {
        scheduleUpdate(1);
    }
}

std::string HexCreatureMover::moverStateToStr(HexCreatureMoverState value) {
    switch (value) {
    case INITIALIZING: return "INITIALIZING";
    case GOING_TO_TARGET: return "GOING_TO_TARGET";
    case INITIALIZING_GLOBAL_PATH: return "INITIALIZING_GLOBAL_PATH";
    case FOLLOWING_GLOBAL_PATH: return "FOLLOWING_GLOBAL_PATH";
    case RANDOM_WALK: return "RANDOM_WALK";
    case FOLLOWING_CRAWL_FROM_CITY: return "FOLLOWING_CRAWL_FROM_CITY";
    case FOLLOWING_CRAWL_TO_CITY: return "FOLLOWING_CRAWL_TO_CITY";
    case GOING_TO_CRAWL_WAYPOINT: return "GOING_TO_CRAWL_WAYPOINT";
    case FINISHED: return "FINISHED";
    }
    // Covers values outside the listed states.
    return "INVALID";
}

// Helps to see what a stalled trip waits for: with no update scheduled and the global path wait at
// 1, the next move depends on the route result.
std::string HexCreatureMover::getDebugDetail() const {
    auto flag = [](bool value) { return std::string(value ? "1" : "0"); };
    std::string text;
    text += "creature mover\n";
    text += "active: " + flag(active) + "\n";
    text += "state: " + moverStateToStr(state) + " since " + tickToDebugStr(stateEnteredTick) + "\n";
    text += "previous state: " + moverStateToStr(previousState) + "\n";
    text += std::string("go to location: ") + (localMoverRunning != 0 ? "ACTIVE" : "STOPPED") + " score received " +
            tickToDebugStr(scoreReceivedTick) + "\n";
    text += "target: " + target.toStr() + " set " + tickToDebugStr(targetSetTick) + "\n";
    text += "waypoint: " + waypoint.toStr() + " global path left: " + std::to_string(globalPath.size()) +
            " calculated to: " + globalPathTarget.toStr() + "\n";
    text += "waiting for global path: " + flag(waitingForGlobalPath) + " requested " +
            tickToDebugStr(globalPathRequestedTick) + " result " + tickToDebugStr(globalPathResultTick) + "\n";
    text += "global path failed: " + flag(globalPathFailed) + " path stuck: " + flag(stuck) +
            " random walks: " + std::to_string(randomWalkSteps) + "\n";
    text += "update scheduled: " + tickToDebugStr(updateScheduledTick) + "\n";
    text += "last update: " + tickToDebugStr(lastUpdateTick) +
            " dropped while inactive: " + tickToDebugStr(droppedUpdateTick) + "\n";
    text += "end path reported: " + tickToDebugStr(endPathReportedTick) + "\n";
    return text + pathMover->getDebugDetail();
}
