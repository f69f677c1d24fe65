// A condition that flips between false and true after random numbers of ticks
// drawn from the shared seeded generator: false for the first drawn delay
// from construction, then true for a fresh delay, and so on, whether or not
// its brain runs. Reports every flip.
#pragma once

#include "behavior/HexBehavior.h"

#include <memory>

class ConditionTime : public HexBehavior {
public:
    // Delays in ticks, drawn uniformly from minDelay to maxDelay. A delay of
    // less than one tick would fire inside the call that arms it (before any
    // callback exists, and again without end), so the bounds are raised to at
    // least 1, and the upper one to at least the lower one.
    ConditionTime(HexWorld* world, int minDelay, int maxDelay);
    ~ConditionTime() override;

    int getScore() override { return score; }
    std::string getName() const override { return "ConditionTime"; }

    int getMinDelay() const { return minDelay; }
    int getMaxDelay() const { return maxDelay; }

private:
    void arm();
    void processTickEvent();

    int minDelay;
    int maxDelay;
    int score = -1;
    std::unique_ptr<EventSubscription> timer; // the pending flip
};
