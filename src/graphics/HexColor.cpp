/*
 * Derives darker or dimmed colours from given ones. A palette is expanded by passing each colour
 * through shadowOf, which goes from RGB to hue, saturation and value, lowers the value and
 * converts back. The bar colour is computed separately, directly on its channels. No state is kept
 * between calls.
 */
#include "graphics/HexColor.h"

#include <algorithm>
#include <cmath>

namespace HexColor {

Color shadowOf(Color color) {
    constexpr float BYTE_TO_LEVEL = 1.0f / 255.0f;
    const float r = color.r * BYTE_TO_LEVEL;
    const float g = color.g * BYTE_TO_LEVEL;
    const float b = color.b * BYTE_TO_LEVEL;

    const float value = std::max({r, g, b});
    const float minimum = std::min({r, g, b});
    const float delta = value - minimum;

    // Hue in degrees; ties between maxima take the first test that matches.
    float hue = 0.0f;
    if (delta != 0.0f) {
        if (r == value) {
            hue = static_cast<float>(60.0 * std::fmod(static_cast<double>((g - b) / delta), 6.0));
        } else if (g == value) {
            hue = 60.0f * ((b - r) / delta + 2.0f);
        } else {
            hue = 60.0f * ((r - g) / delta + 4.0f);
        }
        // Only the red branch can go negative: (g - b) / delta = -0.5 gives -30, which becomes 330
        // and selects the last sector below.
        if (hue < 0.0f) {
            hue += 360.0f;
        }
    }

    // Subtracting in double and rounding once fixes the last bit; a float 0.2f could round
    // differently.
    float shadowValue = static_cast<float>(static_cast<double>(value) - 0.2);
    if (shadowValue < 0.0f) {
        shadowValue = 0.0f;
    }

    float top = 0.0f;
    float middle = 0.0f;
    float bottom = 0.0f;
    // Black skips this block, which would otherwise divide 0 by 0, and stays black. A grey has
    // saturation 0, so all three levels equal shadowValue.
    if (value != 0.0f) {
        const float saturation = delta / value;
        const float chroma = saturation * shadowValue;
        const float lowest = shadowValue - chroma;
        const double sector = static_cast<double>(hue) * 0.016666666666666666;
        const float x = static_cast<float>(chroma * (1.0 - std::fabs(std::fmod(sector, 2.0) - 1.0)));
        top = shadowValue;
        middle = x + lowest;
        bottom = lowest;
    }

    float outR = 0.0f;
    float outG = 0.0f;
    float outB = 0.0f;
    if (hue < 60.0f) {
        outR = top, outG = middle, outB = bottom;
    } else if (hue < 120.0f) {
        outR = middle, outG = top, outB = bottom;
    } else if (hue < 180.0f) {
        outR = bottom, outG = top, outB = middle;
    } else if (hue < 240.0f) {
        outR = bottom, outG = middle, outB = top;
    } else if (hue < 300.0f) {
        outR = middle, outG = bottom, outB = top;
    } else {
        outR = top, outG = bottom, outB = middle;
    }
    // The casts cut off fractions instead of rounding. Red 255, 0, 0 has value 1, lowered to 0.8,
    // and comes out as 204, 0, 0.
    return Color{static_cast<uint8_t>(outR * 255.0f), static_cast<uint8_t>(outG * 255.0f),
                 static_cast<uint8_t>(outB * 255.0f), color.a};
}

std::vector<Color> generatePaletteWithShadows(std::vector<Color> colors) {
    std::vector<Color> result;
    result.reserve(colors.size() * 2);
    for (const Color& color : colors) {
        result.push_back(color);
        result.push_back(shadowOf(color));
    }
    return result;
}

std::array<float, 3> getBlockedBarColor(const std::array<float, 3>& color) {
    std::array<float, 3> result{};
    const bool dark = std::max({color[0], color[1], color[2]}) < 0.3f;
    for (size_t i = 0; i < color.size(); ++i) {
        // The brightest channel decides for all three: in a dark colour 0.2 becomes 0.24,
        // otherwise 0.5 becomes 0.25.
        result[i] = dark ? static_cast<float>(color[i] + (1.0f - color[i]) * 0.05) : color[i] * 0.5f;
    }
    return result;
}

} // namespace HexColor
