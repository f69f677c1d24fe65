// What a smart ability handler may look at besides the world: the creatures
// and items near the acting creature, as the calling behaviour learnt them
// from proximity events. Read-only and valid for one call; the sets may hold
// ids that have since become invalid, so every consumer re-checks them.
#pragma once

#include <cstdint>
#include <set>

struct SmartAbilityContext {
    const std::set<uint64_t>& nearbyCreatureIds; // ascending; never the acting creature
    const std::set<uint64_t>& nearbyItemIds;     // ascending
};
