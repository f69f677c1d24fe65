// The player colour tables: the choices that character creation offers for
// skin, hair, eyes, shirt, trousers and shoes. The player's palette is one
// choice of each, in that order, expanded with shadows to twelve colours, the
// order of the base palette of the human sprites. Built before main runs and
// never changed, so any thread may read them.
#pragma once

#include "graphics/Color.h"

#include <vector>

namespace ColorDefs {

extern const std::vector<Color> PLAYER_HAIR_COLORS;  // 25 colours
extern const std::vector<Color> PLAYER_SKIN_COLORS;  // 17 colours
extern const std::vector<Color> PLAYER_EYE_COLORS;   // 11 colours
extern const std::vector<Color> PLAYER_SHIRT_COLORS; // 35 colours
extern const std::vector<Color> PLAYER_PANTS_COLORS; // the shirt colours, same order
extern const std::vector<Color> PLAYER_SHOES_COLORS; // 14 colours

// An opaque colour from 0xRRGGBB.
constexpr Color fromRgb(uint32_t rgb) {
    return Color{static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb), 255};
}

} // namespace ColorDefs
