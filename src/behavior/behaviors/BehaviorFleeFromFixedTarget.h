// Flees from one creature fixed at construction, whatever the creature's own
// target: the behaviour a terror effect puts alone into its victim's
// temporary brain, aimed at the terrifying creature. Id 0 never flees.
// It decides already at the end of initialize.
//
// Main thread only.
#pragma once

#include "behavior/behaviors/BehaviorGoToPath.h"

class BehaviorFleeFromFixedTarget : public BehaviorGoToPath {
public:
    BehaviorFleeFromFixedTarget(HexWorld* world, unsigned long long fleeFrom);
    ~BehaviorFleeFromFixedTarget() override;

    void initialize(unsigned long long creatureId, ScoreCallback scoreCallback) override;
    std::string getName() const override { return "BehaviorFleeFromFixedTarget"; }
    void updateState() override;

    unsigned long long getFleeFrom() const { return fleeFrom; }

private:
    unsigned long long fleeFrom;
};
