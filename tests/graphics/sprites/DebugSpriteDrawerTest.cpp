/*
 * Builds small sprite sheets pixel by pixel, writes them as PNG files into a temporary folder,
 * loads them through DebugSpriteDrawer and checks either the stored frame bytes or the pixels
 * drawn into a GL test context. Image rows count from the top, while pixels read back from GL
 * count from the bottom, so a frame's top shows at the larger y. Drawing tests move the origin to
 * the middle of the window and derive the expected edges from the scale. The texture switch and
 * the tile masks are static state that outlives a single drawer. The hash and door tests at the
 * end are plain arithmetic and need no GL context.
 */
#include "ErrorText.h"
#include "TemporaryFolder.h"
#include "TestPaths.h"
#include "graphics/DebugSpriteDrawer.h"
#include "graphics/GlTestContext.h"
#include "graphics/drawing/HexDraw.h"
#include "graphics/sprites/SpriteSheetImage.h"
#include "graphics/sprites/TileMask.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr Color CLEAR{0, 0, 0, 0};
// The same red marks both frame rows and frame columns; only its place, the first column or the
// first row, tells them apart.
constexpr Color RED_MARK = SpriteSheetImage::MARKER_RED;

// A sheet of columns × rows frames of fw × fh pixels with a red marker per
// frame row and column; fill(column, row, x, y) colours each frame pixel.
template <typename Fill>
PngLoader::Image makeSheet(int columns, int rows, int fw, int fh, Fill fill) {
    // One separator pixel precedes each frame and one closes the sheet: two columns of width 4
    // give 2 * 5 + 1 = 11 pixels, one row of height 3 gives 5.
    PngLoader::Image image(rows * (fh + 1) + 1, std::vector<Color>(columns * (fw + 1) + 1, CLEAR));
    // Markers are packed one after another from the corner and do not stand beside their frames,
    // since they are there to be counted. Row 0 and column 0 share the pixel at [0][0].
    for (int r = 0; r < rows; ++r) image[r][0] = RED_MARK;
    for (int c = 0; c < columns; ++c) image[0][c] = RED_MARK;
    // Frame (c, r) starts one pixel past its separator: with frames 4 wide, column 1 covers x from
    // 6 to 9.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            for (int y = 0; y < fh; ++y)
                for (int x = 0; x < fw; ++x) image[r * (fh + 1) + 1 + y][c * (fw + 1) + 1 + x] = fill(c, r, x, y);
    return image;
}

std::string save(const TemporaryFolder& folder, const std::string& name, const PngLoader::Image& image) {
    std::string path = folder.file(name);
    // An ASSERT cannot be used in a function that returns a value, so after a failed write the
    // test goes on and the load reports a second error.
    EXPECT_TRUE(PngLoader::writePng(path, image));
    return path;
}

// Alpha is left out and the match is exact, so a tint or a blend with the background fails the
// check.
bool rgb(const GlTestContext::Rgba& p, const Color& c) {
    return p[0] == c.r && p[1] == c.g && p[2] == c.b;
}

constexpr Color QUADRANT[4] = {{200, 30, 30, 255}, {30, 200, 30, 255}, {30, 30, 200, 255}, {220, 220, 40, 255}};

// One 8 × 8 frame in four quadrants: top-left, top-right, bottom-left, bottom-right.
PngLoader::Image quadrantSheet() {
    // The index adds 2 for the lower half and 1 for the right half: x = 5, y = 1 gives 1, the
    // top-right colour. Here y counts down from the top of the image.
    return makeSheet(1, 1, 8, 8, [](int, int, int x, int y) { return QUADRANT[(y >= 4 ? 2 : 0) + (x >= 4 ? 1 : 0)]; });
}

} // namespace

TEST(DebugSpriteDrawerTest, LoadingReadsMarkersRecoloursAndKeepsFramesBottomRowFirst) {
    GL_TEST_CONTEXT(gl, 32, 32);
    TemporaryFolder folder;
    const Color palette{50, 60, 70, 255}, top{1, 2, 3, 255}, fill{10, 200, 10, 255};
    PngLoader::Image image = makeSheet(2, 1, 4, 3, [&](int c, int, int, int y) { return c == 1 && y == 0 ? top : fill; });
    image[0][10] = palette;  // the base palette: one entry at the end of row 0
    image[1][1] = palette;   // frame (0, 0)'s top-left pixel uses it
    DebugSpriteDrawer sheet;
    // The custom palette has one colour to stand in for the one base entry, so 50, 60, 70 should
    // become 9, 9, 9 wherever the frames use it.
    sheet.loadImage(save(folder, "sheet.png", image), {Color{9, 9, 9, 255}});
    EXPECT_NE(sheet.getTextureId(), 0u);
    EXPECT_EQ(sheet.getNumColumns(), 2);
    EXPECT_EQ(sheet.getNumRows(), 1);
    EXPECT_EQ(sheet.getImgWidth(), 11);
    EXPECT_EQ(sheet.getImgHeight(), 5);
    EXPECT_EQ(sheet.getCustomPaletteSize(), 1u);
    EXPECT_FALSE(sheet.isCentered());
    EXPECT_DOUBLE_EQ(sheet.getAspectRatio(), 4.0 / 3.0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));

    // Four bytes per pixel, 4 × 3 pixels. Pixel 8 is the first of the third stored row, which is
    // the image's top row, hence the byte offset 8 * 4.
    auto frame = sheet.getSpritePixelData(1, 0);
    ASSERT_EQ(frame.size(), 4u * 3 * 4);
    EXPECT_EQ(frame[1], 200);    // the bottom row first
    EXPECT_EQ(frame[8 * 4], 1);  // the top row last
    EXPECT_EQ(frame[8 * 4 + 2], 3);
    auto recoloured = sheet.getSpritePixelData(0, 0);
    EXPECT_EQ(recoloured[8 * 4], 9);
}

TEST(DebugSpriteDrawerTest, MalformedSheetsRaiseTheirErrors) {
    GL_TEST_CONTEXT(gl, 32, 32);
    TemporaryFolder folder;
    // Puts the markers down column 0 from the corner. A red first marker therefore also counts as
    // a column marker, while white followed by red gives a frame row but no column.
    auto withRowMarkers = [](std::vector<Color> markers) {
        PngLoader::Image image(markers.size() * 3 + 1, std::vector<Color>(4, CLEAR));
        for (size_t i = 0; i < markers.size(); ++i) image[i][0] = markers[i];
        return image;
    };
    const Color W = SpriteSheetImage::MARKER_WHITE;
    struct Case {
        std::string name;
        PngLoader::Image image;
        std::string error; // the path is appended where the message names it
        bool withPath;
    };
    // White alone makes no frame row, and a second white row is one shadow row too many. Each case
    // has just one defect, so the message cannot come from another check.
    std::vector<Case> cases = {
        {"transparent.png", PngLoader::Image(4, std::vector<Color>(4, CLEAR)), "Sprite image has no frame rows: ", true},
        {"white_only.png", withRowMarkers({W}), "Sprite image has no frame rows: ", true},
        {"no_columns.png", withRowMarkers({W, RED_MARK}), "Sprite image has no frame columns: ", true},
        {"two_shadows.png", withRowMarkers({RED_MARK, W, W}), "Too many shadow rows.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = save(folder, c.name, c.image);
        DebugSpriteDrawer sheet;
        EXPECT_EQ(errorOf([&] { sheet.loadImage(path, {}); }), c.error + (c.withPath ? path : ""));
    }
    // A file that is no PNG reaches the loader as an image without pixels, so it is reported as
    // empty and not as unreadable.
    const std::string notPng = folder.write("broken.png", "not a png");
    DebugSpriteDrawer sheet;
    EXPECT_EQ(errorOf([&] { sheet.loadImage(notPng, {}); }), "Sprite image is empty: " + notPng);
}

TEST(DebugSpriteDrawerTest, QuadShowsTheFrameAtItsPixelsAndLeavesTexturingAsAsked) {
    GL_TEST_CONTEXT(gl, 64, 64);
    TemporaryFolder folder;
    DebugSpriteDrawer sheet;
    sheet.loadImage(save(folder, "quadrants.png", quadrantSheet()), {});
    glPushMatrix();
    glTranslatef(32, 32, 0);
    sheet.draw2d(0, 0, 32); // 32 × 32 pixels from 16 to 48
    glPopMatrix();
    // The larger y is the upper half on the screen, so a frame uploaded upside down would swap the
    // first two colours with the last two.
    EXPECT_TRUE(rgb(gl.pixel(20, 44), QUADRANT[0]));
    EXPECT_TRUE(rgb(gl.pixel(44, 44), QUADRANT[1]));
    EXPECT_TRUE(rgb(gl.pixel(20, 20), QUADRANT[2]));
    EXPECT_TRUE(rgb(gl.pixel(44, 20), QUADRANT[3]));
    EXPECT_TRUE(GlTestContext::rgbEquals(gl.pixel(14, 32), 0, 0, 0));
    EXPECT_TRUE(GlTestContext::rgbEquals(gl.pixel(32, 50), 0, 0, 0));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));

    // The switch is static and applies to all drawers. It must be reset below, or later tests that
    // expect texturing to be off after a draw would fail.
    DebugSpriteDrawer::setKeepTextureEnabled(true);
    sheet.draw2d(0, 0, 1);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    DebugSpriteDrawer::setKeepTextureEnabled(false);
    glDisable(GL_TEXTURE_2D);
}

TEST(DebugSpriteDrawerTest, OddFrameWidthsShiftHalfAFramePixelLeft) {
    GL_TEST_CONTEXT(gl, 128, 64);
    TemporaryFolder folder;
    const Color solid{250, 120, 0, 255};
    DebugSpriteDrawer odd;
    odd.loadImage(save(folder, "odd.png", makeSheet(1, 1, 5, 4, [&](int, int, int, int) { return solid; })), {});
    glPushMatrix();
    glTranslatef(64, 32, 0);
    odd.draw2d(0, 0, 40); // 50 wide, moved 5 left: x from 34 to 84 rather than 39 to 89
    glPopMatrix();
    // These four pixels tell the shift apart from a centred quad: without it x = 35 would be empty
    // and x = 85 covered.
    EXPECT_TRUE(rgb(gl.pixel(35, 32), solid));
    EXPECT_TRUE(rgb(gl.pixel(83, 32), solid));
    EXPECT_TRUE(GlTestContext::rgbEquals(gl.pixel(85, 32), 0, 0, 0));
    EXPECT_TRUE(GlTestContext::rgbEquals(gl.pixel(33, 32), 0, 0, 0));
}

TEST(DebugSpriteDrawerTest, HexagonMapsTheFrameHeightAcrossItsFlatSides) {
    GL_TEST_CONTEXT(gl, 128, 128);
    TemporaryFolder folder;
    const Color rim{240, 240, 240, 255}, body{40, 90, 160, 255};
    // At 30 pixels per unit the hexagon reaches 6/7 of a unit, about 25.7 pixels, up and down. The
    // 24 frame rows are then about 2.1 pixels each, so the two rim rows fill roughly the outer 4
    // pixels, where the probes at 24 and 25 lie.
    DebugSpriteDrawer sheet;
    sheet.loadImage(save(folder, "hex.png",
                         makeSheet(1, 1, 28, 24, [&](int, int, int, int y) { return y < 2 || y >= 22 ? rim : body; })),
                    {});
    glPushMatrix();
    glTranslatef(64, 64, 0);
    glScalef(30, 30, 1);
    sheet.draw2dHexagon(0, 0);
    glPopMatrix();
    EXPECT_TRUE(rgb(gl.pixel(64, 64), body));
    EXPECT_TRUE(rgb(gl.pixel(64, 64 + 24), rim)); // the top rows of the frame under the flat top
    EXPECT_TRUE(rgb(gl.pixel(64, 64 - 25), rim));
    EXPECT_TRUE(rgb(gl.pixel(64 + 28, 64), body)); // near the right corner
    EXPECT_TRUE(GlTestContext::rgbEquals(gl.pixel(64, 64 + 28), 0, 0, 0));
    EXPECT_TRUE(GlTestContext::rgbEquals(gl.pixel(64 + 20, 64 + 20), 0, 0, 0)); // beyond the slanted side
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST(DebugSpriteDrawerTest, TileMaskStampClipsLaterDrawingThroughTheStencil) {
    GL_TEST_CONTEXT(gl, 128, 128);
    TemporaryFolder folder;
    EXPECT_EQ(TileMask::get(TileMask::NO_MASK), nullptr);
    // Left half opaque, right half transparent.
    const std::string mask = save(folder, "mask.png", makeSheet(1, 1, 8, 8, [](int, int, int x, int) {
                                      return x < 4 ? Color{255, 255, 255, 255} : CLEAR;
                                  }));
    TileMask::initialize(TileMask::TILE_MASK, mask);
    TileMask::initialize(TileMask::TILE_MASK, mask);
    // Fetched after both loads, so the test does not depend on whether loading a mask again keeps
    // or replaces the drawer.
    DebugSpriteDrawer* stamp = TileMask::get(TileMask::TILE_MASK);
    ASSERT_NE(stamp, nullptr);
    // A mask that fails to load leaves the one before in place.
    EXPECT_NE(errorOf([&] { TileMask::initialize(TileMask::TILE_MASK, folder.file("missing.png")); }), "");
    EXPECT_EQ(TileMask::get(TileMask::TILE_MASK), stamp);

    // First pass: each fragment that survives writes 1 into the stencil, with colour writes off so
    // the stamp itself stays invisible. Transparent texels have to be discarded before that, or
    // the right half would be marked too.
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 1, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glPushMatrix();
    glTranslatef(64, 64, 0);
    glScalef(10, 10, 1); // the stamp is 40 × 40 pixels, its centre 4/7 of a unit up
    stamp->drawAsTileMaskStamp();
    glPopMatrix();
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Second pass: only pixels marked 1 accept colour, and GL_KEEP leaves the marks as they are
    // while the rectangle covers the whole window.
    glStencilFunc(GL_EQUAL, 1, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glColor3f(0, 1, 0);
    glRectf(0, 0, 128, 128);
    glDisable(GL_STENCIL_TEST);

    // The centre lies 40/7, about 5.7 pixels, above 64, so the stamp covers y from about 50 to 90
    // and x from 44 to 84. The probe at y = 45 would be green if the stamp were not raised.
    EXPECT_TRUE(GlTestContext::rgbEquals(gl.pixel(54, 70), 0, 255, 0));   // under the opaque half
    EXPECT_TRUE(GlTestContext::rgbEquals(gl.pixel(74, 70), 0, 0, 0));     // under the transparent half
    EXPECT_TRUE(GlTestContext::rgbEquals(gl.pixel(54, 100), 0, 0, 0));    // above the stamp
    EXPECT_TRUE(GlTestContext::rgbEquals(gl.pixel(54, 45), 0, 0, 0));     // below it
}

TEST(DebugSpriteDrawerTest, SkinFillsOddRectanglesWithoutGapsAndShowsItsCorners) {
    GL_TEST_CONTEXT(gl, 128, 128);
    DebugSpriteDrawer skin;
    // This reads the shipped skin, so the border size and the colours below must follow any change
    // to that picture.
    skin.loadImage(std::string(QUILLMARSH_SOURCE_DIR) + "/data/graphics/menu_skin.png", {});
    const auto border = skin.getMenuBackgroundBorderSize(48);
    EXPECT_NEAR(border[0], 12, 1e-4); // a 6-pixel corner at two screen pixels per skin pixel
    EXPECT_NEAR(border[3], 12, 1e-4);
    // Magenta serves as the background because pixels still showing it inside the rectangle are
    // gaps, and pixels lacking it outside are overdraw.
    gl.clear(1, 0, 1);
    glPushMatrix();
    glTranslatef(64, 64, 0);
    skin.drawMenuBackground(0, 0, 61, 47, 48); // drawn 60 × 46: x 34..93, y 41..86
    glPopMatrix();
    const auto pixels = gl.pixels();
    int holes = 0, spills = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const bool magenta = GlTestContext::rgbEquals(pixels[y * 128 + x], 255, 0, 255);
            const bool inside = x >= 34 && x < 94 && y >= 41 && y < 87;
            holes += inside && magenta;
            spills += !inside && !magenta;
        }
    EXPECT_EQ(holes, 0);
    EXPECT_EQ(spills, 0);
    // The first and last probes are opposite corner pixels of the rectangle. At two screen pixels
    // per skin pixel, the probe two pixels further in reads the second skin pixel.
    EXPECT_TRUE(GlTestContext::rgbEquals(gl.pixel(34, 86), 0x1c, 0x16, 0x12)); // the outer rim
    EXPECT_TRUE(GlTestContext::rgbEquals(gl.pixel(36, 84), 0xa8, 0x8a, 0x5c)); // the frame's light line
    EXPECT_TRUE(GlTestContext::rgbEquals(gl.pixel(93, 41), 0x1c, 0x16, 0x12));
}

TEST(DebugSpriteDrawerTest, AliasedHexagonWithoutFlagsIsTheWholeHexagon) {
    GL_TEST_CONTEXT(gl, 128, 128);
    TemporaryFolder folder;
    const Color body{40, 90, 160, 255};
    DebugSpriteDrawer sheet;
    sheet.loadImage(save(folder, "hex.png", makeSheet(1, 1, 28, 24, [&](int, int, int, int) { return body; })), {});
    // Clears before each draw and returns the whole window, so two ways of drawing can be compared
    // pixel by pixel under the same transform.
    auto drawn = [&](auto draw) {
        gl.clear(0, 0, 0);
        glPushMatrix();
        glTranslatef(64, 64, 0);
        glScalef(30, 30, 1);
        draw();
        glPopMatrix();
        return gl.pixels();
    };
    const HexCoord cell{3, 4, 1};
    const auto whole = drawn([&] { sheet.draw2dHexagonShaded(0, 0, HexCoord2d::DIRECTION_0); });
    const auto aliased = drawn([&] { sheet.draw2dHexagonAliased(0, 0, cell, {false, false, false, false, false, false}); });
    int differing = 0;
    for (size_t i = 0; i < whole.size(); ++i) differing += whole[i] != aliased[i];
    EXPECT_LE(differing, 8); // the same shape, up to rasterisation of shared edges

    // Every flag set: the corner at (0.93, 0.1) is covered only by the
    // neighbour-chosen square of direction 1, slot 0.
    const auto stepped = drawn([&] { sheet.draw2dHexagonAliased(0, 0, cell, {true, true, true, true, true, true}); });
    // The hash decides which of the two neighbours owns the square, so this cell must show its
    // colour there exactly when the hash is true, and the background otherwise.
    const bool square = DebugSpriteDrawer::hexAliasHash(cell, cell + HexCoord(HexCoord2d(1, 0)), 0);
    EXPECT_EQ(rgb(stepped[(64 + 3) * 128 + 64 + 28], body), square);
    EXPECT_TRUE(rgb(stepped[64 * 128 + 64], body));
}

TEST(DebugSpriteDrawerTest, AliasHashIsAntisymmetricBetweenNeighbours) {
    const HexCoord a{3, 4, 1};
    // Opposite answers for the two orders mean that exactly one of two neighbours claims a shared
    // square, leaving neither a gap nor a double draw. Bit numbers run past 31 to cover indices
    // beyond a 32-bit word.
    for (HexCoord2d::HexDirection d : HexCoord2d::DIRECTIONS) {
        const HexCoord b = a + HexCoord(HexCoord2d::HexCoord2dFromDirection(d));
        for (int bit = 0; bit < 40; ++bit)
            EXPECT_NE(DebugSpriteDrawer::hexAliasHash(a, b, bit), DebugSpriteDrawer::hexAliasHash(b, a, bit));
    }
    // A cell with itself is not flipped: the plain bits of 0x57044b0d, inverted.
    const HexCoord origin{0, 0, 0};
    // Lowest bit first: the last byte 0x0d has the bits 1, 0, 1, 1, 0, 0, 0, 0, and inverting them
    // gives this list.
    const bool expected[8] = {false, true, false, false, true, true, true, true};
    for (int bit = 0; bit < 8; ++bit) EXPECT_EQ(DebugSpriteDrawer::hexAliasHash(origin, origin, bit), expected[bit]);
}

TEST(DebugSpriteDrawerTest, BottomOffsetAndDoorShapes) {
    DebugSpriteDrawer plain;
    EXPECT_NEAR(plain.getBottomTileOffset(12.0f / 7), 0.0f, 1e-6); // its bottom edge at -6/7
    // The offset is half the height less 6/7: 24/7 tall gives 12/7 - 6/7 = 6/7.
    EXPECT_FLOAT_EQ(plain.getBottomTileOffset(3.4285714f), 0.8571429f);
    // A door between opposite sides spans the hexagon through its centre, 0.4 thick.
    auto door = DebugSpriteDrawer::doorPoints(HexCoord2d::DIRECTION_2, HexCoord2d::DIRECTION_5);
    // The outline is closed by repeating its first point. Summing both differences gives the true
    // thickness only because this edge runs parallel to an axis.
    EXPECT_EQ(door[0], door[4]);
    EXPECT_NEAR(std::abs(door[1].x - door[0].x) + std::abs(door[1].y - door[0].y), 0.4, 1e-9);
    EXPECT_NEAR(door[0].x + door[2].x, 0, 1e-9);
    auto posts = DebugSpriteDrawer::framePoints(HexCoord2d::DIRECTION_2, HexCoord2d::DIRECTION_5);
    // Each post starts at a door corner, 0 and 2, which lie diagonally opposite, so door and frame
    // meet without a seam.
    EXPECT_EQ(posts[0][0], door[0]);
    EXPECT_EQ(posts[1][0], door[2]);
}
