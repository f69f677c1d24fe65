// Spreads one amount of healing over several creature properties, as a potion
// does: equal shares, the remainder to the properties listed first, and what
// one property has no room for flowing to the others, until the amount is
// spent or every property is full.
#pragma once

#include "creatures/HexCreature.h"

#include <cstdint>
#include <vector>

class HexHealDistribution {
public:
    HexHealDistribution() = delete;

    // Raises the listed properties of the creature (effective set) and returns
    // the total given. A resource (health, stamina, a mana, nutrition) takes at
    // most its room, MAX - BLOCKED - current; any other property takes all it
    // is offered. An amount below 1 gives nothing.
    static int distributeHeal(HexCreature* creature, const std::vector<HexCreature::Property>& properties,
                              int amount);
};
