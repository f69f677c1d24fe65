/*
 * Checks the text drawer from its arithmetic up to drawn pixels. The missing font's error, the
 * anchor shifts and the compositing of pixels are tested on plain values, without a graphics
 * context. The last two tests open a context, load the shipped font and look for white letters and
 * their dark outline, once on the screen and once in a buffer in memory. They are skipped where
 * the font file is absent.
 */
#include "ErrorText.h"
#include "TestPaths.h"
#include "graphics/GlTestContext.h"
#include "graphics/text/DebugTextDrawer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string shippedFont() {
    return std::string(QUILLMARSH_SOURCE_DIR) + "/data/fonts/" + DebugTextDrawer::FONT_FILE;
}

// A macro and not a function, because GTEST_SKIP and ASSERT_TRUE return from the function they
// stand in: inside a helper they would leave only the helper and the test would go on without a
// font. It expands to several statements, so it cannot be the body of an if without braces.
#define REQUIRE_FONT()                                                                                        \
    if (!std::filesystem::exists(shippedFont())) GTEST_SKIP() << shippedFont() << " is missing (scripts/setup.sh)"; \
    DebugTextDrawer::initializeFromFile(shippedFont());                                                      \
    ASSERT_TRUE(DebugTextDrawer::isReady())

// The high limit counts the solid core of the letters and leaves out edges blended with the
// outline or background.
bool nearWhite(const GlTestContext::Rgba& p) {
    return p[0] >= 250 && p[1] >= 250 && p[2] >= 250;
}

// Starts inside out, with the minima above any pixel position used here and the maxima below 0, so
// the first white pixel sets all four. Without one the box stays inverted, so check count before
// using it.
struct Extent {
    int minX = 1 << 20, minY = 1 << 20, maxX = -1, maxY = -1, count = 0;
};

Extent whiteExtent(const std::vector<GlTestContext::Rgba>& pixels, int width) {
    Extent e;
    for (size_t i = 0; i < pixels.size(); ++i)
        if (nearWhite(pixels[i])) {
            // Pixels lie row by row: at width 256, index 300 is x 44 in row 1. Row 0 is the bottom
            // of the screen.
            const int x = static_cast<int>(i % width), y = static_cast<int>(i / width);
            e.minX = std::min(e.minX, x);
            e.maxX = std::max(e.maxX, x);
            e.minY = std::min(e.minY, y);
            e.maxY = std::max(e.maxY, y);
            ++e.count;
        }
    return e;
}

} // namespace

TEST(DebugTextDrawerTest, MissingFontStopsTheStartWithOneErrorNamingThePath) {
    const std::string missing = "/nonexistent/fonts/RobotoMono-Bold.ttf";
    const std::string error = errorOf([&] { DebugTextDrawer::initializeFromFile(missing); });
    EXPECT_TRUE(error.starts_with("Error. ")) << error;
    EXPECT_NE(error.find(missing), std::string::npos) << error;
    // The whole message has to fit on one line.
    EXPECT_EQ(error.find('\n'), std::string::npos);
}

TEST(DebugTextDrawerTest, AnchorsMoveTheTextByItsBoxSizes) {
    struct Case {
        DebugTextDrawer::AnchorPos anchor;
        float dx, dy;
    };
    // For a box of 10 by 4, centring moves by half, -5 and -2, and the right and top anchors by
    // the full size. The cast value 7 expects no shift, as BOTTOM_LEFT does.
    const Case cases[] = {
        {DebugTextDrawer::CENTER, -5, -2},     {DebugTextDrawer::LEFT_CENTER, 0, -2},
        {DebugTextDrawer::RIGHT_CENTER, -10, -2}, {DebugTextDrawer::BOTTOM_LEFT, 0, 0},
        {DebugTextDrawer::BOTTOM_RIGHT, -10, 0}, {DebugTextDrawer::TOP_LEFT, 0, -4},
        {DebugTextDrawer::TOP_RIGHT, -10, -4},  {static_cast<DebugTextDrawer::AnchorPos>(7), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.anchor));
        auto shift = DebugTextDrawer::anchorShift(c.anchor, 10, 4);
        EXPECT_FLOAT_EQ(shift[0], c.dx);
        EXPECT_FLOAT_EQ(shift[1], c.dy);
    }
}

TEST(DebugTextDrawerTest, CompositingDividesByTheRenderedAlphaOnClearPixels) {
    // One row of two pixels: the rendered one over a clear pixel, and a
    // clear rendering over an opaque pixel, which stays as it was.
    const uint8_t rendered[8] = {100, 50, 25, 128, 0, 0, 0, 0};
    uint8_t buffer[8] = {0, 0, 0, 0, 7, 8, 9, 255};
    // The last two arguments are width and height in pixels, of four bytes each. The result is
    // written into the second buffer.
    DebugTextDrawer::compositeOver(rendered, buffer, 2, 1);
    EXPECT_EQ(buffer[0], 199); // 100 / (128 / 255)
    // 50 / (128 / 255) is 99.6, and the fraction is cut off, not rounded.
    EXPECT_EQ(buffer[1], 99);
    EXPECT_EQ(buffer[3], 128);
    // A rendered alpha of 0 must skip the division and leave the pixel beneath untouched.
    EXPECT_EQ(std::vector<uint8_t>(buffer + 4, buffer + 8), (std::vector<uint8_t>{7, 8, 9, 255}));
    // Over an opaque pixel the colour adds unweighted and is clamped.
    const uint8_t bright[4] = {250, 250, 250, 128};
    uint8_t opaque[4] = {200, 200, 200, 255};
    DebugTextDrawer::compositeOver(bright, opaque, 1, 1);
    // 200 + 250 = 450 does not fit a byte and would wrap round without the clamp.
    EXPECT_EQ(opaque[0], 255);
    EXPECT_EQ(opaque[3], 255);
}

TEST(DebugTextDrawerTest, TextLandsInsideItsMeasuredBoxAtEachAnchor) {
    GL_TEST_CONTEXT(gl, 256, 128);
    REQUIRE_FONT();
    const std::string text = "HEXA";
    const auto size = DebugTextDrawer::getText2dSize(text);
    // Vertical anchoring goes by the height of "|" and not by that of the text itself, so the
    // expected boxes for CENTER and TOP_RIGHT below use barH.
    const auto bar = DebugTextDrawer::getText2dSize("|");
    ASSERT_GT(size[0], 0);
    // Drawn text occupies half the measured size on the screen.
    const float w = size[0] / 2, h = size[1] / 2, barH = bar[1] / 2;
    struct Case {
        DebugTextDrawer::AnchorPos anchor;
        float left, bottom; // where the box's lower left corner should land, from the position
    };
    const Case cases[] = {
        {DebugTextDrawer::BOTTOM_LEFT, 0, 0},
        {DebugTextDrawer::BOTTOM_RIGHT, -w, 0},
        {DebugTextDrawer::CENTER, -w / 2, -barH / 2},
        {DebugTextDrawer::TOP_RIGHT, -w, -barH},
    };
    const float px = 128, py = 64;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.anchor));
        // On blue, white letters stand out by red and green, and the black outline by its missing
        // blue.
        gl.clear(0, 0, 1);
        DebugTextDrawer::drawOutlinedText2d(text, {px, py}, 0.0f, {1, 1, 1}, c.anchor);
        const auto pixels = gl.pixels();
        const Extent e = whiteExtent(pixels, gl.width);
        // Stops here if nothing was drawn, since the box of an empty extent means nothing.
        ASSERT_GT(e.count, 20);
        // Capital letters fill the box but for a pixel or two of bearing and blending.
        EXPECT_GE(e.minX, px + c.left - 2);
        EXPECT_LE(e.maxX, px + c.left + w + 2);
        EXPECT_GE(e.minY, py + c.bottom - 2);
        EXPECT_LE(e.maxY, py + c.bottom + h + 2);
        EXPECT_NEAR(e.maxX - e.minX + 1, w, 4);
        // The outline darkens the blue background around the letters.
        int dark = 0;
        // Each comparison adds 0 or 1. The plain background has no red or green either, so only
        // the blue limit of 128 tells it from the outline.
        for (const auto& p : pixels) dark += p[0] < 40 && p[1] < 40 && p[2] < 128;
        EXPECT_GT(dark, 10);
    }
    // Drawing text must not leave texturing switched on, or untextured shapes drawn afterwards
    // would be affected.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_GT(DebugTextDrawer::get3dFontYSize(), 0.3f);
    EXPECT_EQ(DebugTextDrawer::get2dFontYSize(), 0.0f);
}

TEST(DebugTextDrawerTest, TextRendersIntoAPixelBuffer) {
    GL_TEST_CONTEXT(gl, 64, 64);
    REQUIRE_FONT();
    const int size = 32;
    std::vector<uint8_t> buffer(size * size * 4, 0);
    DebugTextDrawer::drawOutlinedText2dOnPixels("12", buffer.data(), 0, size, {30, 2}, 10.7f, {1, 1, 1},
                                                DebugTextDrawer::BOTTOM_RIGHT);
    EXPECT_EQ(buffer, std::vector<uint8_t>(size * size * 4, 0)); // a width of 0 draws nothing

    // BOTTOM_RIGHT at (30, 2) makes the text end at x 30 with its lower edge 2 pixels above the
    // buffer's bottom.
    DebugTextDrawer::drawOutlinedText2dOnPixels("12", buffer.data(), size, size, {30, 2}, 10.7f, {1, 1, 1},
                                                DebugTextDrawer::BOTTOM_RIGHT);
    // Rows count from the top here, so with 2 pixels of margin and 13 allowed for the letters,
    // white may begin at row 32 - 2 - 13 = 17.
    int white = 0, whiteOutsideCorner = 0, outline = 0;
    for (int row = 0; row < size; ++row)
        for (int x = 0; x < size; ++x) {
            const uint8_t* p = &buffer[(row * size + x) * 4];
            const bool isWhite = p[0] >= 250 && p[1] >= 250 && p[2] >= 250 && p[3] > 0;
            white += isWhite;
            // The buffer's top row comes first; y of the position counts up.
            whiteOutsideCorner += isWhite && (row < 32 - 2 - 13 || x > 31);
            // Untouched pixels are black too, but with alpha 0. Only the alpha test separates them
            // from the outline.
            outline += p[3] > 0 && p[0] < 40 && p[1] < 40 && p[2] < 40;
        }
    EXPECT_GT(white, 5);
    EXPECT_EQ(whiteOutsideCorner, 0);
    EXPECT_GT(outline, 5);
    // The default framebuffer is bound again and still draws.
    gl.clear(0, 1, 0);
    EXPECT_TRUE(GlTestContext::rgbEquals(gl.pixel(10, 10), 0, 255, 0));
}
