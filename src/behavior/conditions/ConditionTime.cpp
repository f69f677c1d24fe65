/*
 * Keeps one tick subscription pending at a time: each firing draws a new delay, subscribes again
 * and flips the score between -1 and 1.
 */
#include "behavior/conditions/ConditionTime.h"

#include "TickHandler.h"
#include "events/EventHandler.h"
#include "events/SubscriptionLabel.h"
#include "random/HexRandom.h"

#include <algorithm>

// The upper bound is built from the already raised lower one, so 0 and -5 become 1 and 1.
ConditionTime::ConditionTime(HexWorld* world, int minDelay, int maxDelay)
    : HexBehavior(world), minDelay(std::max(1, minDelay)), maxDelay(std::max(this->minDelay, maxDelay)) {
    arm();
}

ConditionTime::~ConditionTime() { timer.reset(); }

void ConditionTime::arm() {
    const uint32_t delay = HexRandom::getUniformUint(static_cast<unsigned>(minDelay), static_cast<unsigned>(maxDelay));
    const uint32_t at = TickHandler::getInstance()->getTick() + delay;
    timer = EventHandler::subscribeToTickEvent(
        at, [this](HexEvent*) { processTickEvent(); }, subscriptionLabel());
}

void ConditionTime::processTickEvent() {
    // Arming first means the next flip is already pending when the score callback runs.
    arm();
    score = score == 1 ? -1 : 1;
    reportScore(score);
}
