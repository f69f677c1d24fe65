// The item target setter of brain keyword setItemGrabTargetFromDiet (target
// name, optional detection radius, 1 when absent): as setItemGrabTarget, but
// the items that qualify are those of the creature's diet (its effective
// DIET item list), read at every proximity report, so a change of diet only
// affects items reported afterwards.
//
// Main thread only.
#pragma once

#include "behavior/behaviors/BehaviorSetItemGrabTarget.h"

class BehaviorSetItemGrabTargetFromDiet : public BehaviorSetItemGrabTarget {
public:
    static constexpr int32_t DEFAULT_DIET_RADIUS = 1; // columns

    BehaviorSetItemGrabTargetFromDiet(HexWorld* world, unsigned long long targetNameId, int32_t detectionRadius);

    std::string getName() const override { return "BehaviorSetItemGrabTargetFromDiet"; }
    unsigned long long getItemListId() const override;
};
