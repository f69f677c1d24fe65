/*
 * Overrides updateScore so that a rise books sendScore for a later tick, while a fall drops that
 * booking and reports directly.
 */
#include "behavior/conditions/ConditionItemCountDelayed.h"

#include "TickHandler.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/SubscriptionLabel.h"

ConditionItemCountDelayed::~ConditionItemCountDelayed() { pendingReport.reset(); }

void ConditionItemCountDelayed::updateScore() {
    if (!isTrue()) {
        if (score == -1) {
            return;
        }
        score = -1;
        pendingReport.reset();
        reportScore(score);
        return;
    }
    // Already true, so further changes of the count do not restart the delay.
    if (score == 1) {
        return;
    }
    // Set before subscribing because sendScore reads it. At tick 100 with a delay of 20 the report
    // is booked for tick 120.
    score = 1;
    const uint32_t at = TickHandler::getInstance()->getTick() + delayTicks;
    // A delay of 0 reports inside this call.
    pendingReport.reset();
    pendingReport = EventHandler::subscribeToTickEvent(
        at, [this](HexEvent*) { sendScore(); }, subscriptionLabel());
}

void ConditionItemCountDelayed::sendScore() { reportScore(score); }
