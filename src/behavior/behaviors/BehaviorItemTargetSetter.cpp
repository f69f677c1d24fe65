/*
 * Routes a new choice by whether the behaviour runs: choose writes it at once through setTarget,
 * or raises the score to 1 and leaves the write to start. The score falls back to -1 after each
 * write, but started stays true until stop.
 */
#include "behavior/behaviors/BehaviorItemTargetSetter.h"

#include "HexWorld.h"
#include "behavior/HexItemTargetManager.h"

BehaviorItemTargetSetter::BehaviorItemTargetSetter(HexWorld* world, unsigned long long targetNameId)
    : HexBehavior(world), targetNameId(targetNameId) {}

void BehaviorItemTargetSetter::start() {
    started = true;
    setTarget();
}

void BehaviorItemTargetSetter::stop() { started = false; }

bool BehaviorItemTargetSetter::custom_target_constraint(unsigned long long) { return true; }

void BehaviorItemTargetSetter::choose(uint64_t itemId) {
    if (itemId == chosenItem) {
        return;
    }
    chosenItem = itemId;
    if (started) {
        setTarget();
    } else {
        score = 1;
        reportScore(score);
    }
}

void BehaviorItemTargetSetter::setTarget() {
    if (HexItemTargetManager* targets = world->getItemTargetManager()) {
        targets->setItemTarget(creature, targetNameId, chosenItem);
    }
    score = -1;
    reportScore(score);
}
