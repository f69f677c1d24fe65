// True once the count drops below the lower threshold; false again only when
// it reaches the upper one, so the count can wander between the two without
// the score flickering.
#pragma once

#include "behavior/conditions/ConditionItemCount.h"

class ConditionItemCountLess : public ConditionItemCount {
public:
    // The item list resolved to its item types.
    ConditionItemCountLess(HexWorld* world, uint64_t itemList, int minCount, int maxCount)
        : ConditionItemCountLess(world, getItemListTypes(itemList), minCount, maxCount) {}
    ConditionItemCountLess(HexWorld* world, std::set<uint64_t> itemTypes, int minCount, int maxCount)
        : ConditionItemCount(world, std::move(itemTypes)), minCount(minCount), maxCount(maxCount) {}

    std::string getName() const override { return "ConditionItemCountLess"; }

protected:
    int getNextScore() const override;

private:
    int32_t minCount;
    int32_t maxCount;
};
