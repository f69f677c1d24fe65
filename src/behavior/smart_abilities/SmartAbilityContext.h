// What a smart ability handler may look at besides the world: the creatures
// and items near the acting creature, as the calling behaviour learnt them
// from proximity events. Read-only and valid for one call; the sets may hold
// ids that have since become invalid, so every consumer re-checks them.
#pragma once

#include "proximity/SortedIdSet.h"

#include <cstdint>

struct SmartAbilityContext {
    const SortedIdSet& nearbyCreatureIds; // ascending; never the acting creature
    const SortedIdSet& nearbyItemIds;     // ascending
};
