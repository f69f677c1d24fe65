/*
 * Checks that a 16 × 16 sprite frame turns into a cursor image twice its size, in RGBA bytes with
 * the top row first. One test passes raw bottom-up pixels straight in, so flipping, doubling and
 * short input are checked without a GL context. The other writes a small sheet to a PNG, loads it
 * into a drawer and builds cursors for counts of 1 and 12, telling the number from the grey frame
 * by its white pixels.
 */
#include "client/CustomCursorImage.h"
#include "TemporaryFolder.h"
#include "TestPaths.h"
#include "graphics/DebugSpriteDrawer.h"
#include "graphics/GlTestContext.h"
#include "graphics/text/DebugTextDrawer.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// A 16 × 16 frame, bottom row first as the texture holds it: the frame's top
// row (the last one here) red, the rest blue.
std::vector<uint8_t> frameWithRedTop() {
    std::vector<uint8_t> frame;
    for (int row = 0; row < 16; ++row)
        for (int x = 0; x < 16; ++x) {
            if (row == 15) frame.insert(frame.end(), {255, 0, 0, 255});
            else frame.insert(frame.end(), {0, 0, 255, 255});
        }
    return frame;
}

} // namespace

TEST(CustomCursorImageTest, FramePixelsBecomeUprightTwoByTwoBlocks) {
    const CustomCursorImage image = CustomCursorImage::fromFrame(frameWithRedTop(), 16, 16);
    EXPECT_EQ(image.width, 32);
    EXPECT_EQ(image.height, 32);
    ASSERT_EQ(image.pixels.size(), 32u * 32 * 4);
    // Reads only the red byte, which is enough to tell the two colours apart: 255 in the red row,
    // 0 in the blue ones.
    auto at = [&](int row, int column) { return image.pixels[(row * 32 + column) * 4]; };
    EXPECT_EQ(at(0, 0), 255); // the image's top two rows show the frame's top row
    EXPECT_EQ(at(1, 31), 255);
    EXPECT_EQ(at(2, 0), 0);
    EXPECT_EQ(at(31, 5), 0);
    // Missing frame bytes stay transparent rather than being read.
    const CustomCursorImage partial = CustomCursorImage::fromFrame({1, 2, 3, 4}, 2, 2);
    // The four bytes given are the frame's bottom-left pixel, which doubles into rows 2 and 3,
    // columns 0 and 1 of the 4 × 4 result. Row 3, column 0 is byte 48.
    EXPECT_EQ(partial.pixels[(3 * 4 + 0) * 4], 1);
    EXPECT_EQ(partial.pixels[0], 0);
}

TEST(CustomCursorImageTest, StackCountIsWrittenInTheBottomRightCorner) {
    GL_TEST_CONTEXT(gl, 64, 64);
    const std::string font = std::string(QUILLMARSH_SOURCE_DIR) + "/data/fonts/" + DebugTextDrawer::FONT_FILE;
    if (!std::filesystem::exists(font)) GTEST_SKIP() << font << " is missing (scripts/setup.sh)";
    DebugTextDrawer::initializeFromFile(font);
    TemporaryFolder folder;
    // A sheet of one 16 × 16 frame, all dark grey.
    PngLoader::Image image(18, std::vector<Color>(18, Color{}));
    image[0][0] = Color{255, 0, 0, 255};
    // The frame fills rows and columns 1 to 16, leaving a one-pixel edge around it in the 18 × 18
    // sheet.
    for (int y = 1; y < 17; ++y)
        for (int x = 1; x < 17; ++x) image[y][x] = Color{60, 60, 60, 255};
    ASSERT_TRUE(PngLoader::writePng(folder.file("item.png"), image));
    DebugSpriteDrawer sheet;
    sheet.loadImage(folder.file("item.png"), {});

    const CustomCursorImage single = CustomCursorImage::fromSprite(sheet, 0, 0, 1);
    ASSERT_EQ(single.width, 32);
    // A count of 1 adds no number, so every pixel keeps the frame's red value of 60.
    for (size_t i = 0; i < single.pixels.size(); i += 4) ASSERT_EQ(single.pixels[i], 60);

    const CustomCursorImage stack = CustomCursorImage::fromSprite(sheet, 0, 0, 12);
    int white = 0, whiteElsewhere = 0;
    for (int row = 0; row < 32; ++row)
        for (int x = 0; x < 32; ++x) {
            const uint8_t* p = &stack.pixels[(row * 32 + x) * 4];
            const bool isWhite = p[0] >= 250 && p[1] >= 250 && p[2] >= 250;
            white += isWhite;
            // Counts white outside the allowed area, which is rows 16 to 31 and columns 8 to 31.
            whiteElsewhere += isWhite && (row < 16 || x < 8);
        }
    // Without this lower bound, a cursor with no number at all would pass the check below.
    EXPECT_GT(white, 5);
    EXPECT_EQ(whiteElsewhere, 0);
}
