// Flees from the creature's target while its health is below a share of its
// maximum: current < maximum x threshold / 100 (whole numbers, truncated).
// Re-decides on target changes and moves, on every update of the creature's
// current or maximum health, on start and on the mover's reports; health that
// only regenerates posts no update and is seen at the next of these.
//
// Main thread only.
#pragma once

#include "behavior/behaviors/BehaviorFleeFromTarget.h"

class BehaviorFleeOnLowHealth : public BehaviorFleeFromTarget {
public:
    // threshold: percent of maximum health.
    BehaviorFleeOnLowHealth(HexWorld* world, int threshold);

    void initialize(unsigned long long creatureId, ScoreCallback scoreCallback) override;
    std::string getName() const override { return "BehaviorFleeOnLowHealth"; }

    void processUpdatePropertyEvent(HexEvent* event);
    int getThreshold() const { return threshold; }

protected:
    bool isFlightWanted() const override;

private:
    int threshold;
};
