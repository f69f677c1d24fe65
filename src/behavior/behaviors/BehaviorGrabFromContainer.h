// Takes one listed item out of the container that is the named item target
// (brain keyword grabFromContainer: target name, item list): scores 1 while
// the container item is within reach; started, and when the container lies on
// the ground, it asks to move the first listed item found inside it (depth
// first, bags within included) with its whole stack into the first free
// generic slot of the creature's inventory tree.
//
// Main thread only.
#pragma once

#include "behavior/behaviors/BehaviorItemTargetAction.h"

#include <utility>

class BehaviorGrabFromContainer : public BehaviorItemTargetAction {
public:
    BehaviorGrabFromContainer(HexWorld* world, unsigned long long itemListId, unsigned long long targetNameId);

    std::string getName() const override { return "BehaviorGrabFromContainer"; }
    void grabItem();
    // The first free generic slot of the container's tree; (0, 0) for none.
    std::pair<uint64_t, int32_t> getGrabTargetContainer(uint64_t containerId) const;

protected:
    int computeScore() override { return isReachable(itemTarget) ? 1 : -1; }
    void act() override { grabItem(); }

private:
    unsigned long long itemListId; // the items worth taking out
};
