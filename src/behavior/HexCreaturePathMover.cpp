/*
 * Walks one creature along steps found by the path threader or handed in through setPath, and
 * reports a score to its owner: 1 for a path to walk, -1 when none is left or found. The path is
 * stored backwards, with the next step last and the goal first. A move is only requested by an
 * event; the creature's end-move or blocked event, or a one-shot tick update, then drives
 * moveAlongPath and updatePath again. Repeated blocks lead from a new search to random sidesteps
 * and at last to giving up. initialize must come before start.
 */
#include "behavior/HexCreaturePathMover.h"

#include "HexIdMaker.h"
#include "HexWorld.h"
#include "TickHandler.h"
#include "behavior/HexCreaturePathLogger.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "geometry/HexFace.h"
#include "pathfinding/HexPathThreader.h"
#include "random/HexRandom.h"
#include "tasks/ItemGrabber.h"
#include "terrain/HexDoorManager.h"
#include "terrain/HexRopeManager.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTileLibrary.h"

#include <cstdlib>

namespace {

uint32_t now() { return TickHandler::getInstance()->getTick(); }

// Levels are dropped. The callers first check that the two columns are neighbours, since only then
// does a single step in this direction lead from one to the other.
HexCoord2d::HexDirection directionTo(const HexCoord& from, const HexCoord& to) {
    return HexCoord2d::directionFromHexCoord2d(HexCoord2d(to.q, to.r) - HexCoord2d(from.q, from.r));
}

} // namespace

HexCreaturePathMover::HexCreaturePathMover(HexWorld* world)
    : world(world), id(HexIdMaker::getInstance()->getUniqueId()) {
    // Only until initialize builds the creature's own configuration.
    pathConfig.clearance_height = 2;
    pathConfig.step_height = 1;
    pathConfig.search_limit = 300;
}

// Handles and subscriptions go before the callbacks, so no event or search result arrives in
// between. The log line needs the world, which must outlive the mover.
HexCreaturePathMover::~HexCreaturePathMover() {
    log("Destroyed");
    updateHandle.reset();
    pathRequest.reset();
    subscriptions.clear();
    scoreCallback = nullptr;
    pathFoundCallback = nullptr;
    pathNotFoundCallback = nullptr;
}

bool HexCreaturePathMover::isLogging() const {
    const HexCreaturePathLogger* logger = world->getCreaturePathLogger();
    return logger != nullptr && logger->isRunning();
}

void HexCreaturePathMover::log(const std::string& text) const {
    if (isLogging()) {
        world->getCreaturePathLogger()->addPathLog(creature, id, text);
    }
}

// The creature id is set first, because the configuration and the event filters are built from it.
// A second call drops the old subscriptions, so events of an earlier creature no longer arrive.
void HexCreaturePathMover::initialize(unsigned long long creatureId, ScoreCallback callback) {
    creature = creatureId;
    scoreCallback = std::move(callback);
    pathConfig = HexSuperPathFinder::createPathConfig(world, creature);
    pathConfig.search_limit = 300;
    pathConfig.stop_distance = 1;
    pathConfig.vertical_stop_distance = 1;
    pathConfig.keep_partial_result = false;
    subscriptions.clear();
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::CREATURE_END_MOVE_EVENT, HexEvent::CREATURE_ID, creature,
        [this](HexEvent* event) { processSelfEndMoveEvent(event); }, subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::CREATURE_MOVE_BLOCKED_EVENT, HexEvent::CREATURE_ID, creature,
        [this](HexEvent* event) { processSelfMoveBlockedEvent(event); }, subscriptionLabel()));
    log("Initialized");
}

// Walks on at once along a path kept from before, then lets updatePath check the goal and search
// if that path no longer fits.
void HexCreaturePathMover::start() {
    running = true;
    log("Started");
    moveAlongPath();
    updatePath();
}

// Only the flag changes: target, path, search and pending update stay, so start can carry on from
// them, and a move already requested is not called back. cancelPending drops the search and the
// update.
void HexCreaturePathMover::stop() {
    running = false;
    log("Stopped");
}

// Marking the target invalid makes the next valid setTargetLocation count as a change even for the
// same cell, so the new settings take effect. Nothing is searched or reported here.
void HexCreaturePathMover::setPathConfig(const HexSuperPathFinder::PathFindConfig& config) {
    pathConfig = config;
    targetValid = false;
    path.clear();
    resetProgress();
}

// waitingForPath must fall together with the request, because calculatePathToLocation starts no
// search while it is set. Target and path are kept.
void HexCreaturePathMover::cancelPending() {
    pathRequest.reset();
    waitingForPath = false;
    updateHandle.reset();
    updateTick = 0;
}

// Reports each time, even when the value has not changed. The callback can run inside a call the
// owner itself made, such as setTargetLocation, and must not delete the mover: updatePath and
// findPathCb go on using it afterwards.
void HexCreaturePathMover::updateScore(int value) {
    score = value;
    scoreTick = now();
    if (scoreCallback) {
        scoreCallback(id, value);
    }
}

// There is a single pending update: assigning the handle drops an earlier one, so the last call
// decides the tick, even if that is later.
void HexCreaturePathMover::scheduleUpdate(uint32_t delay) {
    updateTick = now() + delay;
    updateHandle = EventHandler::subscribeToTickEvent(
        updateTick, [this](HexEvent* event) { processTickUpdateEvent(event); }, subscriptionLabel());
}

// INT32_MAX stands for no path measured yet, so the first path seen sets the mark whatever its
// length.
void HexCreaturePathMover::resetProgress() {
    closestStepCount = INT32_MAX;
    progressTick = now();
    blockedSinceProgress = false;
    stuck = false;
}

// Progress is measured in steps left, not in distance. An empty path is skipped, since it may just
// have been cleared for a new search and would otherwise count as the best of all.
void HexCreaturePathMover::recordProgress() {
    if (path.empty()) {
        return;
    }
    const auto remaining = static_cast<int32_t>(path.size());
    // Only a path at least three steps shorter than the best so far counts:
    // a creature pacing back and forth in front of a block makes none.
    if (closestStepCount == INT32_MAX || remaining + PROGRESS_MARGIN < closestStepCount) {
        closestStepCount = remaining;
        progressTick = now();
        blockedSinceProgress = false;
    }
}

// The early return keeps an owner that repeats its target from restarting the stuck timer. After
// checkStuck gave up, targetValid is false, so the same cell counts as new and is tried again.
void HexCreaturePathMover::setTargetLocation(const HexCoord& target, bool valid) {
    if (target == targetLocation && valid == targetValid) {
        return;
    }
    targetLocation = target;
    targetValid = valid;
    resetProgress();
    if (!valid) {
        // Nothing to walk to: a search still out would bring back a path to
        // the old goal and walk the creature there.
        path.clear();
        pathRequest.reset();
        waitingForPath = false;
    }
    if (isLogging()) {
        log("new_target_location = " + target.toStr() + " valid = " + (valid ? "1" : "0"));
    }
    updatePath();
}

// During a move (state 1) this is the cell being entered, so a search starts where the creature
// will stand and not where it is leaving.
HexCoord HexCreaturePathMover::getCurrentPos() const {
    const HexCreature* self = world->getCreature(creature);
    if (self->getProperty(HexCreature::MOVE_STATE, HexCreature::EFFECTIVE_PROPERTIES) == 1) {
        return self->getTargetPos();
    }
    return self->getPos();
}

// REACH also limits the levels; the other two types compare columns only. With both stop distances
// 1, a target one column away and one level up is reached, but two levels up is not.
bool HexCreaturePathMover::isOnTarget(const HexCoord& pos, const HexCoord& target) const {
    const int32_t distance = pos.getDistance2d(target);
    switch (pathConfig.path_type) {
    case HexSuperPathFinder::REACH:
        return distance <= pathConfig.stop_distance &&
               std::abs(pos.z - target.z) <= pathConfig.vertical_stop_distance;
    case HexSuperPathFinder::FLEE:
        return distance >= pathConfig.stop_distance;
    case HexSuperPathFinder::AT_DISTANCE:
        return distance == pathConfig.stop_distance;
    default:
        return false;
    }
}

// An invalid target alone does not end the walk: a path given by setPath is still followed, and -1
// comes once it is used up or its goal is reached.
void HexCreaturePathMover::updatePath() {
    if (!targetValid && path.empty()) {
        updateScore(-1);
        return;
    }
    const HexCoord pos = getCurrentPos();
    if (isOnTarget(pos, targetLocation)) {
        path.clear();
        updateScore(-1);
        log("Target reached");
        return;
    }
    calculatePathToLocation(pos, targetLocation);
}

// Needs a non-empty path. A next move step may lie 0 or 1 columns away; steps of other types are
// accepted without a position test.
bool HexCreaturePathMover::isSelfOnPath(const HexCoord& pos) const {
    const HexSuperPathFinder::PathStep& next = path.back();
    return next.type != HexSuperPathFinder::MOVE || next.target.getDistance2d(pos) < 2;
}

// Needs a non-empty path. A target that moves a little keeps the path: with stop distance 1 it may
// lie one column from the path's end, on the same level, without a new search.
bool HexCreaturePathMover::isTargetOnPath(const HexCoord& target) const {
    const HexSuperPathFinder::PathStep& goal = path.front();
    return goal.type != HexSuperPathFinder::MOVE ||
           (goal.target.getDistance2d(target) <= pathConfig.stop_distance &&
            std::abs(goal.target.z - target.z) <= pathConfig.vertical_stop_distance);
}

void HexCreaturePathMover::calculatePathToLocation(const HexCoord& from, const HexCoord& to) {
    if (!path.empty() && isSelfOnPath(from) && isTargetOnPath(to)) {
        return;
    }
    // One search at a time: a target changed meanwhile is picked up by a later updatePath, which
    // sees that the old search's path does not end near it.
    if (waitingForPath) {
        return;
    }
    path.clear();
    waitingForPath = true;
    pathRequestedTick = now();
    HexSuperPathFinder::refreshCreatureConfig(world, creature, pathConfig);
    if (HexPathThreader* threader = world->getPathThreader()) {
        pathRequest = threader->findPath(from, to, pathConfig,
                                         [this](Steps steps, const HexSuperPathFinder::PathDiagnostics& diagnostics) {
                                             findPathCb(std::move(steps), diagnostics);
                                         });
    }
    if (isLogging()) {
        log("Calculating path from " + from.toStr() + " to " + to.toStr());
    }
}

// Compares the exact cell, level included, and stops at the first step that is not a move, so a
// door or ladder step is not skipped.
void HexCreaturePathMover::trimPath() {
    const HexCoord pos = world->getCreature(creature)->getPos();
    while (!path.empty() && path.back().type == HexSuperPathFinder::MOVE && path.back().target == pos) {
        path.pop_back();
    }
}

// The score is decided last, because trimming or the first step can empty a found path, for
// example when it holds only the creature's own cell. Such a path is reported as -1, like a failed
// search. The found and not-found callbacks still see it untrimmed.
void HexCreaturePathMover::findPathCb(Steps steps, const HexSuperPathFinder::PathDiagnostics& diagnostics) {
    lastDiagnostics = diagnostics;
    waitingForPath = false;
    pathResultTick = now();
    path = std::move(steps);
    if (path.empty()) {
        pathNotFoundFunc();
    } else {
        pathFoundFunc();
    }
    trimPath();
    if (running) {
        moveAlongPath();
    }
    if (!path.empty()) {
        updateScore(1);
    } else {
        updateScore(-1);
        // Without a move under way no end-move event would come, so this update is what tries
        // again.
        scheduleUpdate(NO_PATH_RETRY_TICKS);
    }
}

void HexCreaturePathMover::pathFoundFunc() {
    if (pathFoundCallback) {
        pathFoundCallback();
    }
    if (isLogging()) {
        log("Path with size " + std::to_string(path.size()) + " found");
    }
}

void HexCreaturePathMover::pathNotFoundFunc() {
    if (pathNotFoundCallback) {
        pathNotFoundCallback();
    }
    if (isLogging()) {
        const std::string reason = lastDiagnostics.limit_hit
                                       ? "hit search limit " + std::to_string(pathConfig.search_limit)
                                       : std::string("explored everything reachable");
        log("Path not found - " + reason + ", expanded " + std::to_string(lastDiagnostics.expanded) + ", reached " +
            std::to_string(lastDiagnostics.reached) + " tiles" + ", closest " + lastDiagnostics.closest.toStr() +
            ", last " + lastDiagnostics.last.toStr());
    }
}

// Takes steps in stored order, goal first. The invalid target makes a used-up path end the walk
// instead of starting a search. The filled-in diagnostics let the steps pass through findPathCb
// like a search result; an empty list counts as not found.
void HexCreaturePathMover::setPath(Steps steps) {
    targetValid = false;
    resetProgress();
    if (!steps.empty()) {
        targetLocation = steps.front().target;
    }
    HexSuperPathFinder::PathDiagnostics diagnostics;
    diagnostics.found = !steps.empty();
    findPathCb(std::move(steps), diagnostics);
}

// Starts at most one step, and none while the creature is still moving. If a step empties the
// path, the caller follows with updatePath or, in findPathCb, with a retry, so the walk does not
// stall.
void HexCreaturePathMover::moveAlongPath() {
    trimPath();
    recordProgress();
    if (world->getCreature(creature)->getProperty(HexCreature::MOVE_STATE, HexCreature::EFFECTIVE_PROPERTIES) != 0) {
        return;
    }
    if (path.empty()) {
        return;
    }
    // Copied, because the entry may be popped or the whole path cleared while the step is still in
    // use.
    const HexSuperPathFinder::PathStep step = path.back();
    switch (step.type) {
    // Stays on the path until trimPath finds the creature on its cell, so a blocked move can be
    // requested again. The other types are popped once they are carried out.
    case HexSuperPathFinder::MOVE: execute_move_step(step); break;
    case HexSuperPathFinder::OPEN_DOOR:
        execute_open_door_step(step);
        path.pop_back();
        break;
    case HexSuperPathFinder::CLOSE_DOOR:
        execute_close_door_step(step);
        path.pop_back();
        break;
    case HexSuperPathFinder::MOVE_ITEMS:
        execute_move_items_step(step);
        path.pop_back();
        break;
    case HexSuperPathFinder::USE_LADDER:
        execute_use_ladder_step(step);
        path.pop_back();
        break;
    case HexSuperPathFinder::USE_ROPE:
        // Taken off first: a failed rope step clears the whole path.
        path.pop_back();
        execute_use_rope_step(step);
        break;
    default: break;
    }
}

// The target must be exactly one column away, or no single move leads there. The tile is tested at
// the moment of the step, as it may have changed since the search.
void HexCreaturePathMover::execute_move_step(const HexSuperPathFinder::PathStep& step) {
    lastMoveStepTick = now();
    const HexCoord pos = world->getCreature(creature)->getPos();
    if (pos.getDistance2d(step.target) != 1 ||
        HexSuperPathFinder::isEnteringForbiddenTile(world, creature, step.target)) {
        path.clear();
        return;
    }
    EventHandler::addEvent(HexEvent::makeCreatureMoveRequestEvent(creature, directionTo(pos, step.target)));
}

// Opening and closing send the same use request, so it goes out only if the door is not yet in the
// wanted state. The update is scheduled either way, because no end-move event follows to carry the
// walk on.
void HexCreaturePathMover::execute_open_door_step(const HexSuperPathFinder::PathStep& step) {
    const HexDoorManager* doors = world->getDoorManager();
    if (doors != nullptr && !doors->isDoorOpen(step.target)) {
        EventHandler::addEvent(HexEvent::makeTileUseRequestEvent(step.target, HexFace::FACE_TOP, creature));
    }
    scheduleUpdate(SPECIAL_STEP_WAIT_TICKS);
}

void HexCreaturePathMover::execute_close_door_step(const HexSuperPathFinder::PathStep& step) {
    const HexDoorManager* doors = world->getDoorManager();
    if (doors != nullptr && doors->isDoorOpen(step.target)) {
        EventHandler::addEvent(HexEvent::makeTileUseRequestEvent(step.target, HexFace::FACE_TOP, creature));
    }
    scheduleUpdate(SPECIAL_STEP_WAIT_TICKS);
}

void HexCreaturePathMover::execute_move_items_step(const HexSuperPathFinder::PathStep& step) {
    ItemGrabber::removeTileItemsFromPos(world->getCreature(creature), step.target, false, true, world);
    scheduleUpdate(SPECIAL_STEP_WAIT_TICKS);
}

// Tries the creature's own level, then one above, then one below, and uses the first ladder found:
// from level 5 that is 5, 6, 4. Without a ladder nothing is requested, but the wait still runs and
// the rest of the path is tried after it.
void HexCreaturePathMover::execute_use_ladder_step(const HexSuperPathFinder::PathStep& step) {
    const int32_t height = world->getCreature(creature)->getPos().z;
    HexTerrain* terrain = world->getTerrain();
    for (const int32_t z : {height, height + 1, height - 1}) {
        const HexCoord cell(step.target.q, step.target.r, z);
        if (HexTileLibrary::getInstance()->isTileLadder(terrain->getTile(cell).getTypeId())) {
            EventHandler::addEvent(HexEvent::makeTileUseRequestEvent(cell, HexFace::FACE_TOP, creature));
            break;
        }
    }
    scheduleUpdate(SPECIAL_STEP_WAIT_TICKS);
}

// The use request names the creature's own cell, so the direction travels only in the rotation,
// which is posted first. Ability id 0 means there is none; the path is then dropped without
// scheduling a wait.
void HexCreaturePathMover::execute_use_rope_step(const HexSuperPathFinder::PathStep& step) {
    const uint64_t ropeAbility = HexRopeManager::findRopeAbility(world, creature);
    const HexCoord pos = world->getCreature(creature)->getPos();
    if (ropeAbility == 0 || pos.getDistance2d(step.target) != 1) {
        path.clear();
        return;
    }
    EventHandler::addEvent(HexEvent::makeCreatureRotateRequestEvent(creature, directionTo(pos, step.target)));
    EventHandler::addEvent(
        HexEvent::makeAbilityUseRequestEvent(creature, ropeAbility, pos, HexFace::FACE_TOP, creature));
    scheduleUpdate(SPECIAL_STEP_WAIT_TICKS);
}

void HexCreaturePathMover::processSelfEndMoveEvent(HexEvent*) {
    if (blockedState == IDLING) {
        // The sidestep is done: rest a while before walking on.
        blockedState = NOT_BLOCKED;
        // The random extra makes creatures that sidestepped together less likely to set off
        // together. The return skips moveAlongPath and updatePath, which could start the next step
        // before the rest is over.
        scheduleUpdate(BLOCKED_WAIT_TICKS + static_cast<uint32_t>(HexRandom::getUniformInt(0, SIDESTEP_REST_MAX_EXTRA)));
        return;
    }
    if (running) {
        moveAlongPath();
    }
    updatePath();
}

void HexCreaturePathMover::processSelfMoveBlockedEvent(HexEvent*) { handleMoveBlocked(); }

// Each block goes one stage further: the first clears the path so that updatePath searches anew,
// the second waits for a random sidestep, later ones wait for another. A move that ends while
// RECALCULATING does not reset the stage, so the next block goes straight to the sidestep.
void HexCreaturePathMover::handleMoveBlocked() {
    if (!running) {
        return;
    }
    log("Move blocked");
    blockedSinceProgress = true;
    if (checkStuck()) {
        return;
    }
    switch (blockedState) {
    case NOT_BLOCKED:
        blockedState = RECALCULATING;
        path.clear();
        break;
    case RECALCULATING:
        blockedState = IDLING;
        scheduleUpdate(BLOCKED_WAIT_TICKS);
        break;
    case IDLING: scheduleUpdate(BLOCKED_WAIT_TICKS); break;
    }
    updatePath();
}

// Takes both a block and a long time without progress, so a creature that merely waits is not
// given up. With a limit of 2000, a block 2000 ticks after the last progress goes on and one at
// 2001 gives up. A limit of 0 or less turns this off, and is tested before the cast that would
// make a negative value huge.
bool HexCreaturePathMover::checkStuck() {
    const uint32_t since = now() - progressTick;
    if (pathConfig.blocked_give_up_ticks <= 0 || !blockedSinceProgress ||
        since <= static_cast<uint32_t>(pathConfig.blocked_give_up_ticks)) {
        return false;
    }
    stuck = true;
    path.clear();
    targetValid = false;
    blockedState = NOT_BLOCKED;
    updateHandle.reset();
    updateTick = 0;
    if (isLogging()) {
        log("Gave up - blocked without progress for " + std::to_string(since) + " ticks, closest " +
            (closestStepCount == INT32_MAX ? std::string("unknown") : std::to_string(closestStepCount)) +
            " steps away");
    }
    // Comes after the state is settled, so the callback finds the stuck flag set and may give a
    // new target, which clears it.
    updateScore(-1);
    return true;
}

// While IDLING the update requests the sidestep instead of the next path step; the end of that
// move then leads back to NOT_BLOCKED.
void HexCreaturePathMover::processTickUpdateEvent(HexEvent*) {
    updateTick = 0;
    lastTickUpdate = now();
    if (blockedState == IDLING) {
        const std::optional<HexCoord2d::HexDirection> direction =
            HexSuperPathFinder::pickRandomAllowedDirection(world, creature);
        // Having no allowed direction counts as another block, so a running mover waits again
        // until a way opens or checkStuck gives up.
        if (!direction) {
            handleMoveBlocked();
            return;
        }
        EventHandler::addEvent(HexEvent::makeCreatureMoveRequestEvent(creature, *direction));
    } else if (running) {
        moveAlongPath();
    }
    updatePath();
}

const char* HexCreaturePathMover::blockedStateToStr(BlockedState state) {
    switch (state) {
    case NOT_BLOCKED: return "NOT_BLOCKED";
    case RECALCULATING: return "RECALCULATING";
    case IDLING: return "IDLING";
    }
    return "INVALID";
}

std::string HexCreaturePathMover::getDebugDetail() const {
    std::string text;
    text += "path mover " + std::to_string(id) + "\n";
    text += "active: ";
    text += running ? "1\n" : "0\n";
    text += "score: " + std::to_string(score) + " set " + tickToDebugStr(scoreTick) + "\n";
    text += "target: " + targetLocation.toStr() + " valid: " + (targetValid ? "1" : "0") + "\n";
    // Appended piece by piece: GCC 12 misreads a chain of + on temporaries
    // here as an out-of-bounds copy (a false -Warray-bounds).
    text += "waiting for path: ";
    text += waitingForPath ? "1\n" : "0\n";
    text += "path requested: " + tickToDebugStr(pathRequestedTick) + "\n";
    text += "path result: " + tickToDebugStr(pathResultTick) + "\n";
    text += "move path size: " + std::to_string(path.size()) + "\n";
    // Tested first, because back() on an empty path is undefined.
    if (!path.empty()) {
        text += "next step: " + path.back().target.toStr() + " type " +
                std::to_string(static_cast<int32_t>(path.back().type)) + "\n";
    }
    text += "last move step: " + tickToDebugStr(lastMoveStepTick) + "\n";
    text += std::string("blocked state: ") + blockedStateToStr(blockedState) + " stuck: " + (stuck ? "1" : "0") + "\n";
    text += "update scheduled: " + tickToDebugStr(updateTick) + "\n";
    text += "last tick update: " + tickToDebugStr(lastTickUpdate) + "\n";
    return text;
}
