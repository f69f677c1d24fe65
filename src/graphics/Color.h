// The colour type of the whole system: four unsigned bytes red, green, blue,
// alpha in that order. The same layout is stored in sprite sheets, PNG pixels
// and event colour lists, so both ends of the network must agree on it.
#pragma once

#include <compare>
#include <cstdint>

struct Color {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    // Lexicographic: red, then green, blue, alpha.
    friend auto operator<=>(const Color&, const Color&) = default;
};

static_assert(sizeof(Color) == 4, "Color travels as four raw bytes");
