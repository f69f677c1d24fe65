// A condition that is always true: a sub-brain over it always stands for its
// then-brain. Scores 1, subscribes to nothing, never reports.
#pragma once

#include "behavior/HexBehavior.h"

class ConditionAlways : public HexBehavior {
public:
    explicit ConditionAlways(HexWorld* world) : HexBehavior(world) {}

    int getScore() override { return 1; }
    std::string getName() const override { return "ConditionAlways"; }
};
