// Flight from one fixed creature, built only in code: a terrified creature's
// temporary brain holds this single behaviour, aimed at the creature that
// frightened it. It plans flight paths (any tile 20 columns away, a short
// path towards the best one when the search ends early) whenever the fixed
// creature moves, and scores 1 while a flight path exists, -1 otherwise.
//
// Main thread only.
#pragma once

#include "behavior/behaviors/BehaviorGoToPath.h"

#include <cstdint>
#include <memory>
#include <string>

class EventSubscription;
class HexEvent;

class BehaviorFleeFromFixedTarget : public BehaviorGoToPath {
public:
    BehaviorFleeFromFixedTarget(HexWorld* world, unsigned long long fixedCreatureId);
    ~BehaviorFleeFromFixedTarget() override;

    void initialize(unsigned long long creatureId, ScoreCallback scoreCallback) override;
    std::string getName() const override { return "BehaviorFleeFromFixedTarget"; }
    // Flees from the fixed creature's current position while the id is not 0.
    void updateState() override;
    void processTargetMoveEvent(HexEvent* event);

    unsigned long long getFixedCreatureId() const { return fixedCreatureId; }

private:
    unsigned long long fixedCreatureId;                  // never changes
    std::unique_ptr<EventSubscription> positionSubscription; // the fixed creature's moves
};
