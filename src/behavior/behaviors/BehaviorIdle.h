// The fallback of a brain: always scores 1 and, while it runs, takes one
// step in a random allowed direction after each random wait of 1 to the
// maximum delay ticks. A creature boxed in on all sides just waits on.
//
// Main thread only.
#pragma once

#include "behavior/HexBehavior.h"

#include <memory>

class EventSubscription;
class HexEvent;

class BehaviorIdle : public HexBehavior {
public:
    // A maximum delay below 1 is taken as 1: a wait of 0 ticks would step
    // and re-arm within the same tick without end.
    BehaviorIdle(HexWorld* world, int maxDelay);
    ~BehaviorIdle() override;

    void start() override;
    void stop() override;
    int getScore() override { return 1; }
    std::string getName() const override { return "BehaviorIdle"; }

    void scheduleRandomDelay();
    void processTickEvent(HexEvent* event);
    void makeRandomMove();

    int getMaxDelay() const { return maxDelay; }
    bool hasPendingStep() const { return pendingStep != nullptr; }

private:
    int maxDelay;
    std::unique_ptr<EventSubscription> pendingStep;
};
