// Keeps a creature moving about its target while it stands at its orbit
// distance (attack range - 1, at least 1): it wants to run exactly while the
// creature is that many columns from its target (within as many levels),
// and while it runs it sidesteps to one of the two cells beside the
// direction of the target after each random pause of 1 to n ticks. Leaving
// the orbit drops the score only at the second failed test (a re-check 2
// ticks after the first), so a target that steps away and back keeps it.
//
// Main thread only.
#pragma once

#include "behavior/HexBehavior.h"

#include <memory>

class EventSubscription;
class HexEvent;

class BehaviorMoveOnTarget : public HexBehavior {
public:
    static constexpr uint32_t RECHECK_TICKS = 2;

    // A maximum pause below 1 is taken as 1: a pause of 0 ticks would
    // sidestep and re-arm within the same tick without end.
    BehaviorMoveOnTarget(HexWorld* world, int maxDelay);
    ~BehaviorMoveOnTarget() override;

    void initialize(unsigned long long creatureId, ScoreCallback scoreCallback) override;
    void start() override;
    void stop() override;
    int getScore() override { return score; }
    std::string getName() const override { return "BehaviorMoveOnTarget"; }

    void makeOnTargetMove();
    void scheduleRandomDelay();
    void processTickEvent(HexEvent* event);
    // The position test with its delayed drop.
    void updateScore();
    void processTargetSetEvent(HexEvent* event);

    int getOrbitDistance() const { return orbitDistance; }
    int getMaxDelay() const { return maxDelay; }

private:
    int32_t readOrbitDistance() const;

    int score = -1;
    int maxDelay;
    int orbitDistance = 1;
    bool dropPending = false;
    std::unique_ptr<EventSubscription> targetMoves;
    std::unique_ptr<EventSubscription> stepTimer;
    std::unique_ptr<EventSubscription> recheckTimer;
};
