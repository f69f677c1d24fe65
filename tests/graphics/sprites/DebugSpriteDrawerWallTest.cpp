// Wall images: a wall outline sheet cut by the masks of the connections
// present, the red marking that needs two connections, masks of the wrong
// size, and the image of a connection set made once.
#include "ErrorText.h"
#include "TemporaryFolder.h"
#include "graphics/DebugSpriteDrawer.h"
#include "graphics/GlTestContext.h"
#include "graphics/sprites/SpriteSheetImage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using Connection = DebugSpriteDrawer::WallConnections;
using MaskMap = std::map<Connection, PngLoader::Image>;

constexpr Color WALL{90, 80, 70, 255};
constexpr Color CLEAR{0, 0, 0, 0};
constexpr Color GREY{128, 128, 128, 255};
constexpr Color RED{255, 0, 0, 255};
constexpr Color ALMOST_RED{255, 0, 0, 254};

PngLoader::Image row(std::vector<Color> pixels) { return PngLoader::Image{std::move(pixels)}; }

std::vector<uint8_t> alphas(const PngLoader::Image& image) {
    std::vector<uint8_t> values;
    for (const Color& c : image[0]) values.push_back(c.a);
    return values;
}

TEST(DebugSpriteDrawerWallTest, MasksOfThePresentConnectionsCutTheImage) {
    // Pixel 0 under a plain mask mark, 1 under a red mark, 2 under an almost
    // red mark, 3 under nothing.
    MaskMap masks;
    masks[DebugSpriteDrawer::WALL_DIR_1] = row({GREY, RED, ALMOST_RED, CLEAR});
    masks[DebugSpriteDrawer::WALL_DIR_2] = row({CLEAR, RED, CLEAR, CLEAR});
    masks[DebugSpriteDrawer::WALL_DIR_3] = row({CLEAR, RED, CLEAR, CLEAR});
    const PngLoader::Image wall = row({WALL, WALL, WALL, WALL});
    const struct {
        int connections;
        std::vector<uint8_t> alpha;
    } cases[] = {
        {0, {255, 255, 255, 255}},
        {1 << 1, {0, 255, 0, 255}},                // one red mark keeps its pixel
        {(1 << 1) | (1 << 2), {0, 0, 0, 255}},     // a second red mark removes it
        {(1 << 1) | (1 << 2) | (1 << 3), {0, 0, 0, 255}},
        {(1 << 2) | (1 << 3), {255, 0, 255, 255}}, // red from two masks, whatever they are
        {(1 << 4) | (1 << 9), {255, 255, 255, 255}}, // no mask for 4; bit 9 is no connection
    };
    for (const auto& c : cases) {
        PngLoader::Image image = wall;
        DebugSpriteDrawer::applyConnectivityMasks(image, masks, c.connections);
        EXPECT_EQ(alphas(image), c.alpha) << c.connections;
    }
}

// A sheet of one 4 x 4 frame in the wall colour, with its markers.
PngLoader::Image sheetImage() {
    PngLoader::Image image(6, std::vector<Color>(6, CLEAR));
    image[0][0] = SpriteSheetImage::MARKER_RED;
    for (int y = 1; y <= 4; ++y)
        for (int x = 1; x <= 4; ++x) image[y][x] = WALL;
    return image;
}

TEST(DebugSpriteDrawerWallTest, AWallImageIsMadeOncePerConnectionSetAndDrawnCut) {
    GL_TEST_CONTEXT(gl, 64, 64);
    TemporaryFolder folder;
    const std::string sheetPath = folder.file("wall_outline.png");
    ASSERT_TRUE(PngLoader::writePng(sheetPath, sheetImage()));
    // The top connection's mask removes the frame's left half.
    PngLoader::Image leftHalf(6, std::vector<Color>(6, CLEAR));
    for (int y = 1; y <= 4; ++y) leftHalf[y][1] = leftHalf[y][2] = GREY;
    ASSERT_TRUE(PngLoader::writePng(folder.file("mask_top.png"), leftHalf));
    ASSERT_TRUE(PngLoader::writePng(folder.file("too_small.png"), row({GREY})));

    DebugSpriteDrawer sheet;
    sheet.loadImage(sheetPath, {});
    EXPECT_EQ(errorOf([&] { sheet.setWallMasks({{DebugSpriteDrawer::WALL_TOP, folder.file("mask_top.png")},
                                                {DebugSpriteDrawer::WALL_DIR_1, folder.file("too_small.png")}}); }),
              "Wall mask " + folder.file("too_small.png") + " size does not match " + sheetPath);
    EXPECT_TRUE(sheet.hasWallMasks()) << "the mask read before the faulty one stays";

    const auto drawFrame = [&](unsigned connections) {
        gl.clear(0, 0, 0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(32, 32, 0);
        sheet.drawWall(0, 0, 40.0, connections);
    };
    drawFrame(0);
    EXPECT_TRUE(GlTestContext::rgbEquals(gl.pixel(22, 32), WALL.r, WALL.g, WALL.b)) << "uncut: the left half";
    EXPECT_TRUE(GlTestContext::rgbEquals(gl.pixel(42, 32), WALL.r, WALL.g, WALL.b));
    drawFrame(1);
    EXPECT_TRUE(GlTestContext::rgbEquals(gl.pixel(22, 32), 0, 0, 0)) << "the top connection cuts the left half";
    EXPECT_TRUE(GlTestContext::rgbEquals(gl.pixel(42, 32), WALL.r, WALL.g, WALL.b));

    // Made images are kept: with the file gone the same set still draws,
    // while a new set reports the sheet no longer matches its file.
    std::filesystem::remove(sheetPath);
    testing::internal::CaptureStdout();
    EXPECT_EQ(errorOf([&] { drawFrame(1); }), "");
    EXPECT_EQ(errorOf([&] { drawFrame(2); }), "Wall outline mask size does not match " + sheetPath);
    EXPECT_EQ(errorOf([&] { drawFrame(2); }), "") << "reported once; the plain sheet stands in";
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(GlTestContext::rgbEquals(gl.pixel(22, 32), WALL.r, WALL.g, WALL.b));
}

} // namespace
