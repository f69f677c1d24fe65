// The window skin's layout: a sprite sheet whose image holds nine separate
// pieces (centre, four edges, four corners), found by flood fill, and the
// nine-slice of any rectangle on a grid of whole skin pixels. Pure functions
// on images and numbers; DebugSpriteDrawer::drawMenuBackground draws the
// quads made here. Any thread.
#pragma once

#include "graphics/PngLoader.h"

#include <array>
#include <vector>

// One piece's rectangle in texture units measured from the image's left and
// top edges: min = first pixel / size, max = (last pixel + 1) / size.
struct TextureRegion {
    float u_min = 0;
    float v_min = 0;
    float u_max = 0;
    float v_max = 0;
};

// The nine pieces: 0 centre, 1 bottom edge, 2 bottom-right corner, 3 right
// edge, 4 top-right corner, 5 top edge, 6 top-left corner, 7 left edge,
// 8 bottom-left corner.
struct SkinConfig {
    std::array<TextureRegion, 9> regions;
};

namespace MenuSkin {

// The region of the 8-connected piece of pixels with alpha other than 0 that
// holds the seed. A transparent seed gives (1, 1, 1/W, 1/H).
TextureRegion crawTextureRegion(const PngLoader::Image& image, int x, int y);

// Finds the nine pieces: the centre under the middle pixel, then each next
// piece by walking down, right, up, up, left, left, down, down over the
// current piece and the gap after it. A walk stops at the image's edge.
// An empty image (an unreadable file) gives nine empty regions.
SkinConfig createSkinConfig(const PngLoader::Image& image);

// One textured quad: texture (u0, v0) at (x0, y0), (u0, v1) at (x0, y1),
// (u1, v1) at (x1, y1), (u1, v0) at (x1, y0); v counts from the texture's
// bottom row.
struct Quad {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

// The quads of a skin drawn over a width × height rectangle centred on the
// origin (y upwards), for a sheet of imageWidth × imageHeight pixels and
// frame height frameHeight, at scale (the on-screen size of frameHeight skin
// pixels): corners, top and bottom edges, left and right edges, then the
// centre, edges and centre tiled and cut at the far end, never squeezed.
std::vector<Quad> backgroundQuads(const SkinConfig& skin, double imageWidth, double imageHeight, int frameHeight,
                                  double width, double height, double scale);

// How far in from a quad's edges its texture is read, in screen units: the
// skin is read by the nearest texel, and a pixel whose centre lies a hair
// inside a quad's edge can be given, by the rasteriser's rounding, a texture
// point a hair outside the piece, in the transparent gap around it. A row or
// column of such pixels is a one-pixel seam that shows what lies beneath the
// window.
constexpr double SAMPLE_MARGIN = 1.0 / 16;

// The quad with its texture range pulled in at each edge by what `margin`
// screen units of it show, at most to the middle of the range; its corners
// stay where they are.
Quad insetTexture(const Quad& quad, double margin);

// The left, right, top and bottom border sizes at that scale.
std::array<double, 4> borderSize(const SkinConfig& skin, double imageWidth, double imageHeight, int frameHeight,
                                 double scale);

} // namespace MenuSkin
