// True once the count reaches the upper threshold; false again only when it
// drops below the lower one, so the count can wander between the two without
// the score flickering.
#pragma once

#include "behavior/conditions/ConditionItemCount.h"

class ConditionItemCountGreater : public ConditionItemCount {
public:
    // The item list resolved to its item types.
    ConditionItemCountGreater(HexWorld* world, uint64_t itemList, int minCount, int maxCount)
        : ConditionItemCountGreater(world, getItemListTypes(itemList), minCount, maxCount) {}
    ConditionItemCountGreater(HexWorld* world, std::set<uint64_t> itemTypes, int minCount, int maxCount)
        : ConditionItemCount(world, std::move(itemTypes)), minCount(minCount), maxCount(maxCount) {}

    std::string getName() const override { return "ConditionItemCountGreater"; }

protected:
    int getNextScore() const override;

private:
    int32_t minCount;
    int32_t maxCount;
};
