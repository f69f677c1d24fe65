// The five mana colours; the five mana costs of an ability are indexed by it.
#pragma once

#include <cstdint>

<<<<<<< HEAD
enum class ManaColor : int32_t {
=======
enum ManaColor : int32_t {
>>>>>>> events
    BLUE = 0,
    RED = 1,
    BROWN = 2,
    WHITE = 3,
    BLACK = 4,
};
<<<<<<< HEAD

inline constexpr int MANA_COLOR_COUNT = 5;
=======
>>>>>>> events
