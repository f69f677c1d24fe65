/*
 * Turns the reports of a local path mover into score decisions by a subclass. A report is stored
 * in moverScore and answered one tick later by updateState, while a watched creature's move
 * triggers updateState directly. The helpers for pursuing a creature aim the mover first and then
 * derive the claim from its search state and last report.
 */
#include "behavior/behaviors/BehaviorGoToPath.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "behavior/HexCreaturePathMover.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/SubscriptionLabel.h"

BehaviorGoToPath::BehaviorGoToPath(HexWorld* world)
    : HexBehavior(world), pathMover(std::make_unique<HexCreaturePathMover>(world)) {}

// The subscriptions go before the mover, because their callbacks lead to updateState, which works
// on the mover.
BehaviorGoToPath::~BehaviorGoToPath() {
    watchedMoves.reset();
    updateHandle.reset();
    pathMover.reset();
}

void BehaviorGoToPath::initialize(unsigned long long creatureId, ScoreCallback scoreCallback) {
    HexBehavior::initialize(creatureId, std::move(scoreCallback));
    pathMover->initialize(creatureId,
                          [this](unsigned long long moverId, int value) { pathMoverUpdateScore(moverId, value); });
}

void BehaviorGoToPath::start() {
    running = true;
    pathMover->start();
    updateState();
}

void BehaviorGoToPath::stop() {
    running = false;
    pathMover->stop();
}

void BehaviorGoToPath::updateScore(int s) {
    if (s == score) {
        return;
    }
    // The held score changes even without a callback, so getScore stays current. It begins at -1,
    // so a first claim of -1 is not reported.
    score = s;
    if (callback) {
        reportScore(s);
    }
}

void BehaviorGoToPath::pathMoverUpdateScore(unsigned long long, int value) {
    // Several reports before the update fires leave just the last value: -1 followed by 1 is
    // judged once, as 1.
    moverScore = value;
    scheduleUpdate();
}

void BehaviorGoToPath::scheduleUpdate() {
    if (updateHandle) {
        return;
    }
    updateHandle = EventHandler::subscribeToTickEvent(
        TickHandler::getInstance()->getTick() + 1, [this](HexEvent* event) { processTickUpdateEvent(event); },
        subscriptionLabel());
}

void BehaviorGoToPath::processTickUpdateEvent(HexEvent*) {
    // Dropped first, so a report made during updateState asks for one more update.
    updateHandle.reset();
    // Runs whether or not the behaviour is running, so its score can rise while it is stopped.
    updateState();
}

void BehaviorGoToPath::watchCreatureMoves(unsigned long long watched) {
    if (watched == 0) {
        watchedMoves.reset();
        return;
    }
    std::unique_ptr<EventSubscription> replacement = EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::CREATURE_UPDATE_POS_EVENT, HexEvent::CREATURE_ID, watched, [this](HexEvent*) { updateState(); },
        subscriptionLabel());
    watchedMoves = std::move(replacement);
}

void BehaviorGoToPath::aimAtCreature(unsigned long long target) {
    if (target != 0) {
        // A nonzero target must name a creature present in the world, since its position is read
        // directly. The position is a snapshot; following a moving target takes another call after
        // it moves.
        pathMover->setTargetLocation(world->getCreature(target)->getPos(), true);
    } else {
        // The coordinates are filler; the false flag is what tells the mover there is no target.
        pathMover->setTargetLocation(HexCoord(0, 0, 0), false);
    }
}

bool BehaviorGoToPath::pursueCreature(unsigned long long target) {
    aimAtCreature(target);
    // Checked after aiming, so a search begun by the new target counts. With moverScore -1 and a
    // search pending, the claim is 1 but the result is false; once the search is over, moverScore
    // 1 gives claim 1 and true, and -1 gives claim -1 and false.
    if (pathMover->isWaitingForPath()) {
        updateScore(1);
        return false;
    }
    updateScore(moverScore);
    return moverScore == 1;
}

HexSuperPathFinder::PathFindConfig BehaviorGoToPath::creatureConfig() const {
    return HexSuperPathFinder::createPathConfig(world, creature);
}
