#include "TestPaths.h"
#include "graphics/sprites/MenuSkin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

PngLoader::Image shippedSkin() {
    return PngLoader::loadPng(std::string(QUILLMARSH_SOURCE_DIR) + "/data/graphics/menu_skin.png");
}

// A skin whose nine pieces are each one pixel wide at every edge and corner
// and a 2 × 2 centre, laid out with a one-pixel gap: 7 × 7 pixels.
SkinConfig tinySkin() {
    SkinConfig skin;
    const float s = 1.0f / 8;
    auto region = [s](int x, int y, int w, int h) {
        return TextureRegion{x * s, y * s, (x + w) * s, (y + h) * s};
    };
    skin.regions = {region(3, 3, 2, 2), region(3, 6, 2, 1), region(6, 6, 1, 1), region(6, 3, 1, 2),
                    region(6, 1, 1, 1), region(3, 1, 2, 1), region(1, 1, 1, 1), region(1, 3, 1, 2),
                    region(1, 6, 1, 1)};
    return skin;
}

double width(const MenuSkin::Quad& q) {
    return q.x1 - q.x0;
}

} // namespace

TEST(MenuSkinTest, FloodFillFindsTheNinePiecesOfTheShippedSkin) {
    const PngLoader::Image image = shippedSkin();
    ASSERT_EQ(image.size(), 26u);
    const SkinConfig skin = MenuSkin::createSkinConfig(image);
    // Pixel extents: corners 6 × 6 at 2..7 and 18..23, edges 8 long at 9..16.
    auto extent = [](const TextureRegion& r) {
        return std::array<int, 4>{static_cast<int>(r.u_min * 26 + 0.5f), static_cast<int>(r.v_min * 26 + 0.5f),
                                  static_cast<int>(r.u_max * 26 + 0.5f), static_cast<int>(r.v_max * 26 + 0.5f)};
    };
    EXPECT_EQ(extent(skin.regions[0]), (std::array<int, 4>{9, 9, 17, 17}));
    EXPECT_EQ(extent(skin.regions[1]), (std::array<int, 4>{9, 18, 17, 24}));
    EXPECT_EQ(extent(skin.regions[2]), (std::array<int, 4>{18, 18, 24, 24}));
    EXPECT_EQ(extent(skin.regions[3]), (std::array<int, 4>{18, 9, 24, 17}));
    EXPECT_EQ(extent(skin.regions[4]), (std::array<int, 4>{18, 2, 24, 8}));
    EXPECT_EQ(extent(skin.regions[5]), (std::array<int, 4>{9, 2, 17, 8}));
    EXPECT_EQ(extent(skin.regions[6]), (std::array<int, 4>{2, 2, 8, 8}));
    EXPECT_EQ(extent(skin.regions[7]), (std::array<int, 4>{2, 9, 8, 17}));
    EXPECT_EQ(extent(skin.regions[8]), (std::array<int, 4>{2, 18, 8, 24}));
}

TEST(MenuSkinTest, TransparentSeedAndMissingPiecesStayInsideTheImage) {
    PngLoader::Image image(4, std::vector<Color>(5, Color{}));
    TextureRegion none = MenuSkin::crawTextureRegion(image, 1, 1);
    EXPECT_FLOAT_EQ(none.u_min, 1.0f);
    EXPECT_FLOAT_EQ(none.v_min, 1.0f);
    EXPECT_FLOAT_EQ(none.u_max, 1.0f / 5);
    EXPECT_FLOAT_EQ(none.v_max, 1.0f / 4);
    // A skin with only a centre: every walk stops at the edge, nothing crashes.
    image[2][2] = Color{1, 1, 1, 255};
    SkinConfig skin = MenuSkin::createSkinConfig(image);
    EXPECT_FLOAT_EQ(skin.regions[0].u_min, 2.0f / 5);
    EXPECT_EQ(MenuSkin::createSkinConfig({}).regions[0].u_max, 0.0f);
}

TEST(MenuSkinTest, RectangleIsCutToWholeSkinPixelsAndTiledWithoutSqueezing) {
    const SkinConfig skin = tinySkin();
    // Frame height 8 at scale 8: one skin pixel is one unit.
    auto quads = MenuSkin::backgroundQuads(skin, 8, 8, 8, 10.5, 6, 8);
    double minX = 1e9, maxX = -1e9;
    for (const auto& q : quads) {
        minX = std::min(minX, q.x0);
        maxX = std::max(maxX, q.x1);
    }
    EXPECT_DOUBLE_EQ(minX, -5);
    EXPECT_DOUBLE_EQ(maxX, 5);

    // Inner width 5 = 2.5 top-edge tiles of width 2: three tiles, the last half
    // as wide and showing the left half of the piece.
    auto inner = MenuSkin::backgroundQuads(skin, 8, 8, 8, 7, 6, 8);
    std::vector<MenuSkin::Quad> top;
    for (const auto& q : inner)
        if (q.y1 == 3 && q.x0 >= -2.5 && q.x1 <= 2.5 && q.y0 == 2) top.push_back(q);
    ASSERT_EQ(top.size(), 3u);
    EXPECT_DOUBLE_EQ(width(top[2]), 1);
    EXPECT_NEAR(top[2].u1 - top[2].u0, 0.5 * (2.0 / 8), 1e-6);

    // Narrower than its two corners: no top or bottom edge and no centre; the
    // four corners and the two side edges (two tiles each) are still drawn.
    auto narrow = MenuSkin::backgroundQuads(skin, 8, 8, 8, 1, 6, 8);
    EXPECT_EQ(narrow.size(), 8u);
}

TEST(MenuSkinTest, QuadsCoverTheRectangleExactlyAtOddSizes) {
    const SkinConfig skin = MenuSkin::createSkinConfig(shippedSkin());
    for (double w : {37.0, 61.0, 100.0}) {
        for (double h : {29.0, 47.0}) {
            SCOPED_TRACE(::testing::Message() << w << " x " << h);
            const double scale = 24 * 1.5; // one skin pixel = 1.5 units
            auto quads = MenuSkin::backgroundQuads(skin, 26, 26, 24, w, h, scale);
            double area = 0;
            for (const auto& q : quads) area += (q.x1 - q.x0) * (q.y1 - q.y0);
            const double drawnW = 1.5 * std::floor(w / 1.5), drawnH = 1.5 * std::floor(h / 1.5);
            EXPECT_NEAR(area, drawnW * drawnH, 1e-3); // no gap, no overlap (all quads lie inside)
            for (const auto& q : quads) {
                EXPECT_GE(q.x0, -drawnW / 2 - 1e-9);
                EXPECT_LE(q.x1, drawnW / 2 + 1e-9);
                EXPECT_GE(q.y0, -drawnH / 2 - 1e-9);
                EXPECT_LE(q.y1, drawnH / 2 + 1e-9);
            }
        }
    }
}

TEST(MenuSkinTest, BorderSizesScaleLinearly) {
    const SkinConfig skin = MenuSkin::createSkinConfig(shippedSkin());
    auto one = MenuSkin::borderSize(skin, 26, 26, 24, 24);
    EXPECT_NEAR(one[0], 6, 1e-5);
    EXPECT_NEAR(one[1], 6, 1e-5);
    EXPECT_NEAR(one[2], 6, 1e-5);
    EXPECT_NEAR(one[3], 6, 1e-5);
    auto three = MenuSkin::borderSize(skin, 26, 26, 24, 72);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(three[i], 3 * one[i], 1e-9);
}

TEST(MenuSkinTest, AWindowOfAFewPixelsKeepsItsTilesBoundedAndCovered) {
    // The skin's pixel is a fixed share of the screen width: a 520 × 565
    // window on a screen 2 pixels wide, and on one a pixel wide, and the
    // normal case of a 1200 pixel screen, which must keep its tiling.
    const SkinConfig skin = MenuSkin::createSkinConfig(shippedSkin());
    for (double screenWidth : {1.0, 2.0, 1200.0}) {
        SCOPED_TRACE(screenWidth);
        const double scale = 24 * screenWidth * 0.002125850340136054;
        const auto quads = MenuSkin::backgroundQuads(skin, 26, 26, 24, 520, 565, scale);
        EXPECT_LE(quads.size(), 4u + 4u * 128u + 128u * 128u);
        EXPECT_GT(quads.size(), 8u);
        const double t = scale / 24;
        const double drawnW = t * std::floor(520 / t), drawnH = t * std::floor(565 / t);
        double area = 0;
        for (const auto& q : quads) area += (q.x1 - q.x0) * (q.y1 - q.y0);
        EXPECT_NEAR(area, drawnW * drawnH, drawnW * drawnH * 1e-6);
    }
    const SkinConfig one = MenuSkin::createSkinConfig(shippedSkin());
    const double normal = 24 * 1200 * 0.002125850340136054;
    // On a normal screen the centre keeps tiles of the skin's own size (8 skin pixels).
    const auto quads = MenuSkin::backgroundQuads(one, 26, 26, 24, 520, 565, normal);
    const double piece = 8 * normal / 24;
    size_t whole = 0;
    for (const auto& q : quads) whole += std::abs((q.x1 - q.x0) - piece) < 1e-3 ? 1 : 0;
    EXPECT_GT(whole, quads.size() / 2) << "a window on a normal screen keeps its tiles at the skin's own size";
}

TEST(MenuSkinTest, NeighbouringTilesShareTheirEdgeToTheLastBit) {
    // The skin pixel of a 1200 pixel screen: tile edges fall between pixels.
    const SkinConfig skin = MenuSkin::createSkinConfig(shippedSkin());
    const double scale = 24 * 1200 * 0.002125850340136054;
    for (double w : {200.0, 203.0, 333.0, 1000.0}) {
        SCOPED_TRACE(w);
        const auto quads = MenuSkin::backgroundQuads(skin, 26, 26, 24, w, 175, scale);
        // Every inner edge of a quad is the outer edge of another, exactly.
        for (const auto& q : quads) {
            for (const double x : {q.x0, q.x1}) {
                if (std::abs(std::abs(x) - std::abs(quads[0].x0)) < 1e-9) continue; // the rectangle's own edge
                bool met = false;
                for (const auto& other : quads) {
                    met =
                        met || (&other != &q && (other.x0 == x || other.x1 == x) && other.y0 < q.y1 && q.y0 < other.y1);
                }
                EXPECT_TRUE(met) << "an edge at x " << x << " that no neighbour shares";
            }
        }
    }
}

TEST(MenuSkinTest, TheTextureIsReadAMarginInsideEachQuad) {
    struct Case {
        const char* what;
        MenuSkin::Quad quad;
        double u0, u1, v0, v1;
    };
    // Quads are (x0, y0, x1, y1, u0, v0, u1, v1); then the u0, u1, v0, v1 read.
    // Texture 0.25 over 4 screen units: a margin of 1/16 unit reads 1/256 of
    // the texture in from each edge. A quad narrower than two margins reads
    // the middle of its range.
    // clang-format off
    const Case cases[] = {
        {"a tile",     {10, 20, 14, 24, 0.25, 0.5, 0.5, 0.75},
                       0.25 + 1.0 / 256, 0.5 - 1.0 / 256, 0.5 + 1.0 / 256, 0.75 - 1.0 / 256},
        {"a cut tile", {10, 20, 10.1, 21, 0.25, 0.5, 0.3, 0.75},
                       0.275, 0.275, 0.5 + 0.25 / 16, 0.75 - 0.25 / 16},
        {"a line",     {3, 3, 3, 7, 0.5, 0.5, 0.5, 0.75},
                       0.5, 0.5, 0.5 + 0.25 / 64, 0.75 - 0.25 / 64},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MenuSkin::Quad inset = MenuSkin::insetTexture(c.quad, 1.0 / 16);
        EXPECT_NEAR(inset.u0, c.u0, 1e-12);
        EXPECT_NEAR(inset.u1, c.u1, 1e-12);
        EXPECT_NEAR(inset.v0, c.v0, 1e-12);
        EXPECT_NEAR(inset.v1, c.v1, 1e-12);
        EXPECT_EQ(inset.x0, c.quad.x0);
        EXPECT_EQ(inset.x1, c.quad.x1);
        EXPECT_EQ(inset.y0, c.quad.y0);
        EXPECT_EQ(inset.y1, c.quad.y1);
    }
}
