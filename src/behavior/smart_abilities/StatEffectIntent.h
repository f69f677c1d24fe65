// What a list of stat effects is good for, as the smart handlers of switched
// and temporary statistics judge it: switching the attack type, improving the
// defence, or moving faster.
#pragma once

#include "creatures/HexCreature.h"

#include <cstdint>
#include <vector>

class StatEffectIntent {
public:
    enum Intent : uint32_t {
        NO_INTENT = 0,
        ATTACK_TYPE_INTENT = 1,
        DEFENSIVE_INTENT = 2,
        MOBILITY_INTENT = 3,
    };

    struct Classification {
        Intent intent = NO_INTENT;
        int32_t attackType = 0; // the attack type set, for ATTACK_TYPE_INTENT; else 0
        bool operator==(const Classification&) const = default;
    };

    // An ATTACK_TYPE override wins at once; else a defence override or a
    // positive defence dice bonus makes it defensive; else a faster step
    // (inverse percent of at least 1, or a negative delta, on MOVE_DELAY)
    // makes it about mobility.
    static Classification classify(const std::vector<HexCreature::StatEffect>& effects);
};
