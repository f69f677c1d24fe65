// True while the creature has a current target: follows the creature's
// TARGET_SET_EVENTs and scores -1 until the first one, whatever the creature's
// target is when the condition is made.
#pragma once

#include "behavior/HexBehavior.h"

class HexEvent;

class ConditionHasTarget : public HexBehavior {
public:
    explicit ConditionHasTarget(HexWorld* world) : HexBehavior(world) {}

    void initialize(unsigned long long creatureId, ScoreCallback scoreCallback) override;
    int getScore() override { return score; }
    std::string getName() const override { return "ConditionHasTarget"; }

    void processTargetSetEvent(HexEvent* event);

private:
    int score = -1;
};
