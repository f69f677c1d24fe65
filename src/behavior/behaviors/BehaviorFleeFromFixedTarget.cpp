#include "behavior/behaviors/BehaviorFleeFromFixedTarget.h"

#include "behavior/HexCreaturePathMover.h"
#include "behavior/behaviors/BehaviorFleeFromTarget.h"
#include "events/EventSubscription.h"

BehaviorFleeFromFixedTarget::BehaviorFleeFromFixedTarget(HexWorld* world, unsigned long long fleeFrom)
    : BehaviorGoToPath(world), fleeFrom(fleeFrom) {}

BehaviorFleeFromFixedTarget::~BehaviorFleeFromFixedTarget() { watchedMoves.reset(); }

void BehaviorFleeFromFixedTarget::initialize(unsigned long long creatureId, ScoreCallback scoreCallback) {
    BehaviorGoToPath::initialize(creatureId, std::move(scoreCallback));
    watchCreatureMoves(fleeFrom);
    pathMover->setPathConfig(BehaviorFleeFromTarget::makeFlightConfig(world, creatureId));
    updateState();
}

void BehaviorFleeFromFixedTarget::updateState() {
    aimAtCreature(fleeFrom);
    updateScore(moverScore);
}
