// True when the creature carries at least the threshold of listed items,
// announced after the delay.
#pragma once

#include "behavior/conditions/ConditionItemCountDelayed.h"

class ConditionItemCountGreaterDelayed : public ConditionItemCountDelayed {
public:
    // The item list resolved to its item types.
    ConditionItemCountGreaterDelayed(HexWorld* world, uint64_t itemList, int count, uint32_t delay)
        : ConditionItemCountGreaterDelayed(world, getItemListTypes(itemList), count, delay) {}
    ConditionItemCountGreaterDelayed(HexWorld* world, std::set<uint64_t> itemTypes, int count, uint32_t delay)
        : ConditionItemCountDelayed(world, std::move(itemTypes), count, delay) {}

    std::string getName() const override { return "ConditionItemCountGreaterDelayed"; }

protected:
    bool isTrue() const override { return itemCount >= threshold; }
};
