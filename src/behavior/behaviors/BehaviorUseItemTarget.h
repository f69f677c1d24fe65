// Asks for the named item target to be used (brain keyword useItemTarget:
// target name): scores 1 while the item is within reach, on the ground or
// carried; started, it sends ITEM_USE_REQUEST_EVENT, and the item use handler
// decides what the use does.
//
// Main thread only.
#pragma once

#include "behavior/behaviors/BehaviorItemTargetAction.h"

class BehaviorUseItemTarget : public BehaviorItemTargetAction {
public:
    BehaviorUseItemTarget(HexWorld* world, unsigned long long targetNameId);

    std::string getName() const override { return "BehaviorUseItemTarget"; }
    void useItem();

protected:
    int computeScore() override { return isReachable(itemTarget) ? 1 : -1; }
    void act() override { useItem(); }
};
