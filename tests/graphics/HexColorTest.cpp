/*
 * Checks the colour arithmetic of HexColor and the player colour tables of ColorDefs against fixed
 * values. The shadow and blocked-bar tests walk tables of input and expected output, the palette
 * test builds on the same shadow values, and the last test pins table sizes and a few entries.
 * Packed colours go through one helper, so inputs and expectations are built alike.
 */
#include "graphics/ColorDefs.h"
#include "graphics/HexColor.h"

#include <gtest/gtest.h>

namespace {

// Alpha is overwritten after the conversion, so expectations don't depend on what fromRgb puts
// there.
Color rgb(uint32_t value, uint8_t alpha = 255) {
    Color c = ColorDefs::fromRgb(value);
    c.a = alpha;
    return c;
}

} // namespace

// The fifth is subtracted from the value, not multiplied. For 0x336699 the value drops from 0.6 to
// 0.4, so each channel is scaled by 2/3: 51, 102, 153 become 34, 68, 102, which is 0x224466.
TEST(HexColorTest, ShadowLowersTheValueByAFifthKeepingHue) {
    struct Case {
        uint32_t color;
        uint32_t shadow;
    };
    const Case cases[] = {
        {0xffffff, 0xcccccc}, {0xff0000, 0xcc0000}, {0x808080, 0x4d4d4d}, {0x336699, 0x224466},
        {0x2d2d2d, 0x000000}, // value below 0.2 clamps to black
        {0x000000, 0x000000}, // value 0
        {0x00ff00, 0x00cc00}, {0x0000ff, 0x0000cc}, {0xffff00, 0xcccc00}, // ties between maxima
        {0xff00ff, 0xcc00cc}, // magenta: hue wraps through the red branch
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.color);
        EXPECT_EQ(HexColor::shadowOf(rgb(c.color)), rgb(c.shadow));
    }
}

TEST(HexColorTest, PaletteWithShadowsInterleavesAndKeepsAlpha) {
    EXPECT_TRUE(HexColor::generatePaletteWithShadows({}).empty());
    EXPECT_EQ(HexColor::generatePaletteWithShadows({rgb(0xffffff, 128)}),
              (std::vector<Color>{rgb(0xffffff, 128), rgb(0xcccccc, 128)}));
    EXPECT_EQ(HexColor::generatePaletteWithShadows({rgb(0x336699), rgb(0xff0000)}),
              (std::vector<Color>{rgb(0x336699), rgb(0x224466), rgb(0xff0000), rgb(0xcc0000)}));
}

// Lightening moves a channel a twentieth of the way to 1: 0.2 + 0.8 * 0.05 = 0.24. One branch
// serves the whole colour, so the last case halves its 0.2 blue too.
TEST(HexColorTest, BlockedBarLightensDarkColoursAndHalvesOthers) {
    struct Case {
        std::array<float, 3> in;
        std::array<float, 3> out;
    };
    const Case cases[] = {
        {{0.2f, 0.1f, 0.0f}, {0.24f, 0.145f, 0.05f}},
        {{0.3f, 0.0f, 0.0f}, {0.15f, 0.0f, 0.0f}}, // 0.3 is not below 0.3
        {{0.0f, 0.0f, 0.29f}, {0.05f, 0.05f, 0.3255f}},
        {{1.0f, 0.5f, 0.2f}, {0.5f, 0.25f, 0.1f}},
    };
    for (const Case& c : cases) {
        const std::array<float, 3> out = HexColor::getBlockedBarColor(c.in);
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(out[i], c.out[i]) << "channel " << i << " of " << c.in[0] << "," << c.in[1] << ","
                                              << c.in[2];
        }
    }
}

TEST(ColorDefsTest, PlayerTablesHaveTheirSizesAndOpaqueColours) {
    EXPECT_EQ(ColorDefs::PLAYER_HAIR_COLORS.size(), 25u);
    EXPECT_EQ(ColorDefs::PLAYER_SKIN_COLORS.size(), 17u);
    EXPECT_EQ(ColorDefs::PLAYER_EYE_COLORS.size(), 11u);
    EXPECT_EQ(ColorDefs::PLAYER_SHIRT_COLORS.size(), 35u);
    EXPECT_EQ(ColorDefs::PLAYER_SHOES_COLORS.size(), 14u);
    // Equal to the shirts, so the alpha loop below needs no pass over the pants.
    EXPECT_EQ(ColorDefs::PLAYER_PANTS_COLORS, ColorDefs::PLAYER_SHIRT_COLORS);
    EXPECT_EQ(ColorDefs::PLAYER_SKIN_COLORS.front(), rgb(0xffdbac));
    EXPECT_EQ(ColorDefs::PLAYER_HAIR_COLORS.back(), rgb(0x7fe0a3));
    EXPECT_EQ(ColorDefs::PLAYER_SHOES_COLORS[12], rgb(0x9dc3c4));
    for (const auto* table : {&ColorDefs::PLAYER_HAIR_COLORS, &ColorDefs::PLAYER_SKIN_COLORS,
                              &ColorDefs::PLAYER_EYE_COLORS, &ColorDefs::PLAYER_SHIRT_COLORS,
                              &ColorDefs::PLAYER_SHOES_COLORS}) {
        for (const Color& c : *table) {
            EXPECT_EQ(c.a, 255);
        }
    }
}
