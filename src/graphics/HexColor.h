// Colour arithmetic shared by the appearance definitions and the windows:
// the shadow shade that follows every palette colour of a recoloured sprite,
// and the dimmed colour of the blocked share of a statistic bar. Pure
// functions, callable from any thread.
#pragma once

#include "graphics/Color.h"

#include <array>
#include <vector>

namespace HexColor {

// Each colour followed by its shadow: same hue, saturation and alpha, with the
// value (brightness) lowered by 0.2 but not below 0. The output is twice as
// long as the input; recoloured sprite sheets expect this colour, shadow,
// colour, shadow order in their base palette. The arithmetic is fixed to the
// last bit because server and clients must derive the same bytes.
std::vector<Color> generatePaletteWithShadows(std::vector<Color> colors);

// The shadow shade of one colour, as generatePaletteWithShadows makes it.
Color shadowOf(Color color);

// The colour of the blocked share of a statistic bar, channels red, green,
// blue from 0 to 1: a dark colour (every channel below 0.3) is lifted 5 % of
// the way towards white so it stays visible, any other is halved.
std::array<float, 3> getBlockedBarColor(const std::array<float, 3>& color);

} // namespace HexColor
