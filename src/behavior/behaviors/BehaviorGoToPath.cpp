#include "behavior/behaviors/BehaviorGoToPath.h"

#include "TickHandler.h"
#include "behavior/HexCreaturePathMover.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"

BehaviorGoToPath::BehaviorGoToPath(HexWorld* world)
    : HexBehavior(world), pathMover(std::make_unique<HexCreaturePathMover>(world)) {}

BehaviorGoToPath::~BehaviorGoToPath() {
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
    score = s;
    if (callback) {
        reportScore(s);
    }
}

void BehaviorGoToPath::pathMoverUpdateScore(unsigned long long, int value) {
    moverScore = value;
    scheduleUpdate();
}

void BehaviorGoToPath::scheduleUpdate() {
    if (updateHandle) {
        return;
    }
    updateHandle = EventHandler::subscribeToTickEvent(
        TickHandler::getInstance()->getTick() + 1, [this](HexEvent* event) { processTickUpdateEvent(event); },
        "BehaviorGoToPath:" + std::to_string(__LINE__));
}

void BehaviorGoToPath::processTickUpdateEvent(HexEvent*) {
    // Dropped first, so a report made during updateState asks for one more update.
    updateHandle.reset();
    updateState();
}
