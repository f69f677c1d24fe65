// True once a path to the creature's current target has been reported found,
// until the target changes or is cleared. It asks for no path itself: the
// behaviours that search paths to the target announce PATH_FOUND_EVENT, and
// this condition follows those reports and the creature's TARGET_SET_EVENTs.
#pragma once

#include "behavior/HexBehavior.h"

class HexEvent;

class ConditionHasPathToTarget : public HexBehavior {
public:
    explicit ConditionHasPathToTarget(HexWorld* world) : HexBehavior(world) {}

    void initialize(unsigned long long creatureId, ScoreCallback scoreCallback) override;
    int getScore() override { return score; }
    std::string getName() const override { return "ConditionHasPathToTarget"; }

    void processTargetSetEvent(HexEvent* event);
    void processPathFoundEvent(HexEvent* event);

private:
    void updateScore();

    int score = -1;
    unsigned long long target = 0; // the target remembered from the last TARGET_SET_EVENT
    bool pathFound = false;        // a path to that target was reported found
};
