#include "TestPaths.h"
#include "graphics/PngLoader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

constexpr Color MARKER_RED{255, 0, 0, 255};
constexpr Color MARKER_WHITE{255, 255, 255, 255};
constexpr Color MARKER_YELLOW{255, 255, 0, 255};

struct SheetLayout {
    size_t columns = 0;
    size_t rows = 0;
    size_t paletteSize = 0;
};

// The marker pixels of a sheet, read the way the renderer reads them.
SheetLayout readLayout(const PngLoader::Image& image) {
    SheetLayout layout;
    while (layout.rows < image.size() &&
           (image[layout.rows][0] == MARKER_RED || image[layout.rows][0] == MARKER_WHITE)) {
        ++layout.rows;
    }
    const std::vector<Color>& top = image[0];
    size_t x = 0;
    while (x < top.size() && (top[x] == MARKER_RED || top[x] == MARKER_YELLOW)) {
        layout.columns += top[x] == MARKER_RED ? 1 : 0;
        ++x;
    }
    for (size_t i = top.size(); i > 0 && top[i - 1].a != 0; --i) {
        ++layout.paletteSize;
    }
    return layout;
}

PngLoader::Image loadShipped(const std::string& name) {
    return PngLoader::loadPng(std::string(QUILLMARSH_SOURCE_DIR) + "/data/graphics/" + name);
}

} // namespace

TEST(ShippedSpritesTest, EverySheetHasMarkersMatchingItsFrameGrid) {
    size_t sheets = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(QUILLMARSH_SOURCE_DIR) + "/data/graphics")) {
        if (entry.path().extension() != ".png") {
            continue;
        }
        ++sheets;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const PngLoader::Image image = loadShipped(name);
        ASSERT_FALSE(image.empty());
        const SheetLayout layout = readLayout(image);
        ASSERT_GE(layout.columns, 1u);
        ASSERT_GE(layout.rows, 1u);
        const size_t width = image[0].size();
        const size_t height = image.size();
        // Frames and their one-pixel borders fill the sheet exactly.
        EXPECT_EQ((width - 1) % layout.columns, 0u);
        EXPECT_EQ((height - 1) % layout.rows, 0u);
        // The palette strip stays clear of the column markers.
        EXPECT_LT(layout.columns + 1 + layout.paletteSize, width);
    }
    EXPECT_GE(sheets, 20u);
}

TEST(ShippedSpritesTest, CreatureSheetsHaveSixFacingsFiveStepsAndTheirPalettes) {
    struct Case {
        const char* name;
        size_t paletteSize; // two entries (colour, shadow) per palette set slot
    };
    const Case cases[] = {{"human.png", 12}, {"goblin.png", 6}, {"skeleton.png", 4}, {"alpaca.png", 6},
                          {"mama_llama.png", 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PngLoader::Image image = loadShipped(c.name);
        ASSERT_FALSE(image.empty());
        const SheetLayout layout = readLayout(image);
        EXPECT_EQ(layout.columns, 6u);
        EXPECT_EQ(layout.rows, 5u);
        EXPECT_EQ(layout.paletteSize, c.paletteSize);
    }
    // Full tiles: two variants, top and side face; the masks one frame.
    for (const char* name : {"grass.png", "dirt.png", "stone.png", "water.png", "ocean.png", "floor.png"}) {
        const SheetLayout layout = readLayout(loadShipped(name));
        EXPECT_EQ(layout.columns, 2u) << name;
        EXPECT_EQ(layout.rows, 2u) << name;
    }
    for (const char* name : {"tile_mask.png", "tile_top_mask.png"}) {
        const SheetLayout layout = readLayout(loadShipped(name));
        EXPECT_EQ(layout.columns, 1u) << name;
        EXPECT_EQ(layout.rows, 1u) << name;
    }
}

// A recoloured creature gets its chosen colour on the pixels of each slot's base colour and the chosen colour's
// shade on the slot's shadow pixels. A palette entry that no frame pixel uses therefore hides that choice: a
// player's eye or shoe colour would never show, or show only as its shade.
TEST(ShippedSpritesTest, EveryCreaturePaletteColourIsDrawnInTheFrames) {
    for (const char* name : {"human.png", "goblin.png", "skeleton.png", "alpaca.png", "mama_llama.png"}) {
        SCOPED_TRACE(name);
        const PngLoader::Image image = loadShipped(name);
        ASSERT_FALSE(image.empty());
        const SheetLayout layout = readLayout(image);
        ASSERT_GE(layout.paletteSize, 2u);
        const std::vector<Color>& top = image[0];
        for (size_t entry = 0; entry < layout.paletteSize; ++entry) {
            const Color colour = top[top.size() - 1 - entry];
            size_t pixels = 0;
            // Row 0 holds the markers and the palette itself, column 0 the row markers.
            for (size_t y = 1; y < image.size(); ++y) {
                for (size_t x = 1; x < image[y].size(); ++x) {
                    pixels += image[y][x] == colour ? 1 : 0;
                }
            }
            EXPECT_GT(pixels, 0u) << "slot " << entry / 2 << (entry % 2 == 0 ? " base colour" : " shadow");
        }
    }
}
