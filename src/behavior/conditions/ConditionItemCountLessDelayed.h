// True when the creature carries fewer listed items than the threshold,
// announced after the delay.
#pragma once

#include "behavior/conditions/ConditionItemCountDelayed.h"

class ConditionItemCountLessDelayed : public ConditionItemCountDelayed {
public:
    // The item list resolved to its item types.
    ConditionItemCountLessDelayed(HexWorld* world, uint64_t itemList, int count, uint32_t delay)
        : ConditionItemCountLessDelayed(world, getItemListTypes(itemList), count, delay) {}
    ConditionItemCountLessDelayed(HexWorld* world, std::set<uint64_t> itemTypes, int count, uint32_t delay)
        : ConditionItemCountDelayed(world, std::move(itemTypes), count, delay) {}

    std::string getName() const override { return "ConditionItemCountLessDelayed"; }

protected:
    bool isTrue() const override { return itemCount < threshold; }
};
