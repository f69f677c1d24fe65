#include "ErrorText.h"
#include "TestPaths.h"
#include "graphics/sprites/SpriteSheetImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using SpriteSheetImage::MARKER_RED;
using SpriteSheetImage::MARKER_WHITE;
using SpriteSheetImage::MARKER_YELLOW;

constexpr Color CLEAR{0, 0, 0, 0};

PngLoader::Image blank(size_t width, size_t height) {
    return PngLoader::Image(height, std::vector<Color>(width, CLEAR));
}

// A sheet of one column of 2 × 2 frames, one frame row per marker given,
// every frame filled with a colour of its own.
PngLoader::Image rowsSheet(const std::vector<Color>& rowMarkers, const std::vector<Color>& fills) {
    PngLoader::Image image = blank(4, rowMarkers.size() * 3 + 1);
    for (size_t r = 0; r < rowMarkers.size(); ++r) {
        image[r][0] = rowMarkers[r];
        for (size_t y = 0; y < 2; ++y)
            for (size_t x = 0; x < 2; ++x) image[r * 3 + 1 + y][1 + x] = fills[r];
    }
    return image;
}

} // namespace

TEST(SpriteSheetImageTest, MarkersGiveRowsColumnsPaletteCentringAndShadowRows) {
    PngLoader::Image corner = blank(3, 3);
    corner[0][0] = MARKER_RED;
    auto plain = SpriteSheetImage::readImageMetadata(corner);
    EXPECT_EQ(plain.num_rows, 1);
    EXPECT_EQ(plain.num_columns, 1);
    EXPECT_TRUE(plain.base_palette.empty());
    EXPECT_FALSE(plain.centered);
    EXPECT_DOUBLE_EQ(SpriteSheetImage::aspectRatio(3, 3, 1, 1), 1.0);

    PngLoader::Image image = blank(12, 10);
    image[0][0] = MARKER_RED;
    image[1][0] = MARKER_WHITE;
    image[2][0] = MARKER_RED;
    image[0][1] = MARKER_RED;
    image[0][2] = MARKER_YELLOW;
    image[0][11] = Color{1, 2, 3, 255};
    image[0][10] = Color{4, 5, 6, 7};
    auto metadata = SpriteSheetImage::readImageMetadata(image);
    EXPECT_EQ(metadata.num_rows, 3);
    EXPECT_EQ(metadata.num_columns, 2);
    EXPECT_TRUE(metadata.centered);
    EXPECT_EQ(metadata.shadow_rows, std::vector<unsigned>{1});
    ASSERT_EQ(metadata.base_palette.size(), 2u);
    EXPECT_EQ(metadata.base_palette[0], (Color{1, 2, 3, 255})); // the rightmost pixel first

    SpriteSheetImage::clearMarkers(image, metadata);
    for (int x : {0, 1, 2, 10, 11}) EXPECT_EQ(image[0][x], CLEAR) << x;
    EXPECT_EQ(image[1][0], CLEAR);
    EXPECT_EQ(image[2][0], CLEAR);

    // Without the yellow flag the pixel after the column markers is left alone.
    PngLoader::Image other = blank(6, 3);
    other[0][0] = MARKER_RED;
    other[0][1] = Color{9, 9, 9, 255};
    auto otherMetadata = SpriteSheetImage::readImageMetadata(other);
    EXPECT_FALSE(otherMetadata.centered);
    SpriteSheetImage::clearMarkers(other, otherMetadata);
    EXPECT_EQ(other[0][1], (Color{9, 9, 9, 255}));
}

TEST(SpriteSheetImageTest, ShadowRowsAreLaidOverTheirOrdinaryRowsThenRemoved) {
    const Color A{200, 100, 50, 255}, S{0, 0, 0, 128}, B{10, 20, 30, 255};
    {
        // red, white, red: shadow row 1 falls on frame row 0; row 2 becomes row 1.
        PngLoader::Image image = rowsSheet({MARKER_RED, MARKER_WHITE, MARKER_RED}, {A, S, B});
        int rows = 3;
        SpriteSheetImage::applyShadows(image, {1}, rows);
        EXPECT_EQ(rows, 2);
        ASSERT_EQ(image.size(), 7u); // lost fh + 1 = 3 pixel rows
        // a = 128/255: each channel becomes int(0 * a + c * (1 - a)); alpha the larger.
        EXPECT_EQ(image[1][1], (Color{99, 49, 24, 255}));
        EXPECT_EQ(image[4][1], B);
    }
    {
        // white, red: shadow row 0 falls on frame row 1 (the first ordinary row).
        PngLoader::Image image = rowsSheet({MARKER_WHITE, MARKER_RED}, {Color{0, 0, 0, 255}, A});
        int rows = 2;
        SpriteSheetImage::applyShadows(image, {0}, rows);
        EXPECT_EQ(rows, 1);
        ASSERT_EQ(image.size(), 4u);
        EXPECT_EQ(image[1][1], (Color{0, 0, 0, 255}));
    }
    {
        PngLoader::Image image = rowsSheet({MARKER_RED, MARKER_WHITE, MARKER_WHITE}, {A, S, S});
        int rows = 3;
        EXPECT_EQ(errorOf([&] { SpriteSheetImage::applyShadows(image, {1, 2}, rows); }), "Too many shadow rows.");
    }
}

TEST(SpriteSheetImageTest, RecolouringTakesTheFirstPaletteEntryAndLeavesExtraEntries) {
    const Color P{10, 20, 30, 255}, Q{40, 50, 60, 255}, A{1, 1, 1, 255}, B{2, 2, 2, 255};
    PngLoader::Image image = {{P, Q, P}, {Q, CLEAR, P}};
    SpriteSheetImage::recolour(image, {P, P, Q}, {A, B});
    EXPECT_EQ(image[0][0], A); // the repeated palette colour maps to its first colour
    EXPECT_EQ(image[1][2], A);
    EXPECT_EQ(image[0][1], Q); // a palette entry without a colour keeps its own
    SpriteSheetImage::recolour(image, {Q}, {});
    EXPECT_EQ(image[0][1], Q);
}

TEST(SpriteSheetImageTest, TextureBytesRunBottomRowFirstAndAverageOnlyOpaquePixels) {
    PngLoader::Image image = {{Color{255, 0, 0, 129}, Color{0, 0, 255, 128}}, {Color{0, 255, 0, 255}, CLEAR}};
    std::array<float, 3> average{};
    auto bytes = SpriteSheetImage::textureBytes(image, average);
    ASSERT_EQ(bytes.size(), 16u);
    EXPECT_EQ(bytes[1], 255); // the image's bottom row comes first
    EXPECT_EQ(bytes[8], 255);
    // alpha 129 counts, 128 does not; the divisor is 256 per pixel
    EXPECT_FLOAT_EQ(average[0], 255.0f / 512.0f);
    EXPECT_FLOAT_EQ(average[1], 255.0f / 512.0f);
    EXPECT_FLOAT_EQ(average[2], 0.0f);
    PngLoader::Image clear = {{CLEAR}};
    SpriteSheetImage::textureBytes(clear, average);
    EXPECT_EQ(average, (std::array<float, 3>{0, 0, 0}));
}

TEST(SpriteSheetImageTest, FrameRectanglesAndFrameBytes) {
    // One 16 × 16 frame: its texture corners lie a thousandth of a texel in.
    auto one = SpriteSheetImage::frameRect(18, 18, 1, 1, 0, 0);
    EXPECT_EQ(one.fw, 16);
    EXPECT_FLOAT_EQ(one.uL + one.upad, 1.001f / 18);
    EXPECT_FLOAT_EQ(one.uR - one.upad, 16.999f / 18);
    EXPECT_FLOAT_EQ(one.vB + one.vpad, 1.001f / 18);
    EXPECT_FLOAT_EQ(one.vT - one.vpad, 16.999f / 18);

    // Two columns, two rows of 2 × 2 frames: row 0 is the top of the sheet.
    auto rect = SpriteSheetImage::frameRect(7, 7, 2, 2, 1, 0);
    EXPECT_FLOAT_EQ(rect.uL, 4.0f / 7);
    EXPECT_FLOAT_EQ(rect.uR, 6.0f / 7);
    EXPECT_FLOAT_EQ(rect.vB, 4.0f / 7);
    EXPECT_FLOAT_EQ(rect.vT, 6.0f / 7);

    std::vector<uint8_t> texture(7 * 7 * 4, 0);
    auto texel = [&](int x, int t) { return &texture[(t * 7 + x) * 4]; };
    texel(4, 4)[0] = 1; // frame (1, 0)'s bottom-left texel
    texel(5, 5)[0] = 2; // its top-right texel
    auto bytes = SpriteSheetImage::frameBytes(texture, 7, 7, 2, 2, 1, 0);
    ASSERT_EQ(bytes.size(), 16u);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[12], 2);
    // A frame beyond the sheet reads as transparent rather than out of bounds.
    auto outside = SpriteSheetImage::frameBytes(texture, 7, 7, 2, 2, 5, 0);
    EXPECT_EQ(outside, std::vector<uint8_t>(16, 0));
}

TEST(SpriteSheetImageTest, GeneratedInterfaceSheetsHaveTheLayoutsTheirDrawersExpect) {
    struct Case {
        const char* name;
        int columns;
        int rows;
        bool centered;
        int frameWidth;
        int frameHeight;
    };
    const Case cases[] = {
        {"menu_skin.png", 1, 1, false, 24, 24},         {"menu_x_button.png", 4, 1, false, 16, 16},
        {"menu_scroll_up_button.png", 4, 1, false, 16, 16}, {"menu_scroll_drag_button.png", 4, 1, false, 16, 16},
        {"menu_arrow_left.png", 3, 1, false, 16, 16},   {"menu_arrow_right.png", 3, 1, false, 16, 16},
        {"slot_feet.png", 1, 1, true, 20, 20},          {"slot_generic.png", 1, 1, true, 20, 20},
        {"tile_shade.png", 1, 1, false, 28, 24},        {"tile_borders.png", 6, 1, false, 28, 24},
        {"tile_highlight.png", 1, 1, false, 28, 24},    {"face_selections.png", 6, 1, false, 28, 24},
        {"select_highlight.png", 1, 1, false, 28, 24},  {"target_highlight.png", 1, 1, false, 28, 24},
        {"title_background.png", 2, 1, false, 28, 24},  {"tile_mask.png", 1, 1, false, 28, 56},
        {"tile_top_mask.png", 1, 1, false, 28, 56},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = PngLoader::loadPng(std::string(QUILLMARSH_SOURCE_DIR) + "/data/graphics/" + c.name);
        ASSERT_FALSE(image.empty());
        auto metadata = SpriteSheetImage::readImageMetadata(image);
        EXPECT_EQ(metadata.num_columns, c.columns);
        EXPECT_EQ(metadata.num_rows, c.rows);
        EXPECT_TRUE(metadata.shadow_rows.empty());
        EXPECT_EQ(metadata.centered, c.centered);
        EXPECT_TRUE(metadata.base_palette.empty());
        auto rect = SpriteSheetImage::frameRect(image[0].size(), image.size(), metadata.num_columns,
                                                metadata.num_rows, 0, 0);
        EXPECT_EQ(rect.fw, c.frameWidth);
        EXPECT_EQ(rect.fh, c.frameHeight);
    }
}
