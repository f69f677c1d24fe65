// Turns a creature with a target towards it now and then: after each random
// delay it asks to run (score 1); when started it posts one rotate request
// towards the target and withdraws at once (score -1). The delay is the sum
// of three draws of 1 to spread / 3 ticks and keeps running while the
// behaviour is stopped; a new target restarts it, a cleared one ends it.
//
// Main thread only.
#pragma once

#include "behavior/HexBehavior.h"

#include <memory>

class EventSubscription;
class HexEvent;

class BehaviorFaceTarget : public HexBehavior {
public:
    // A spread below 3 is taken as 3: a delay of 0 ticks would offer and
    // re-arm within the same tick without end.
    BehaviorFaceTarget(HexWorld* world, int delaySpread);
    ~BehaviorFaceTarget() override;

    void initialize(unsigned long long creatureId, ScoreCallback scoreCallback) override;
    void start() override;
    void stop() override {}
    int getScore() override { return score; }
    std::string getName() const override { return "BehaviorFaceTarget"; }

    void processTargetSetEvent(HexEvent* event);
    void scheduleRandomDelay();
    void processTickEvent(HexEvent* event);
    void updateScore();
    void faceTarget();

    int getDelaySpread() const { return delaySpread; }
    bool hasPendingOffer() const { return pendingOffer != nullptr; }

private:
    int score = -1;
    int delaySpread;
    std::unique_ptr<EventSubscription> pendingOffer;
};
