// The five mana colours; the five mana costs of an ability are indexed by it.
// A small header of its own so that events and data files can name the colours
// without the abilities that spend them.
#pragma once

#include <cstdint>

enum ManaColor : int32_t {
    BLUE = 0,
    RED = 1,
    BROWN = 2,
    WHITE = 3,
    BLACK = 4,
};

inline constexpr int MANA_COLOR_COUNT = 5;
