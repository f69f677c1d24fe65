#include "graphics/sprites/MenuSkin.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace MenuSkin {

namespace {

bool opaque(const PngLoader::Image& image, int x, int y) {
    return y >= 0 && y < static_cast<int>(image.size()) && x >= 0 && x < static_cast<int>(image[y].size()) &&
           image[y][x].a != 0;
}

bool inside(const PngLoader::Image& image, int x, int y) {
    return y >= 0 && y < static_cast<int>(image.size()) && x >= 0 && x < static_cast<int>(image[y].size());
}

// Over the piece, then over the gap, to the first pixel of the next piece.
// A skin that lacks a piece would walk off the image: the walk stops on the
// last pixel inside.
std::pair<int, int> walk(const PngLoader::Image& image, std::pair<int, int> from, int dx, int dy) {
    auto [x, y] = from;
    while (inside(image, x + dx, y + dy) && opaque(image, x, y)) {
        x += dx;
        y += dy;
    }
    while (inside(image, x + dx, y + dy) && !opaque(image, x, y)) {
        x += dx;
        y += dy;
    }
    return {x, y};
}

// No run of tiles holds more than this many. The skin's pixel shrinks with
// the window, so a window of a few pixels would otherwise cut its pieces into
// millions of tiles; past the bound the pieces are stretched instead.
constexpr double MAX_TILES_PER_RUN = 128;

// Tiles of length `size` from `from` to `to`, the last one cut: each is its
// start, its end and the part of the piece it shows.
template <typename Emit>
void tile(double from, double to, double size, Emit emit) {
    if (!(size > 0) || !(to > from)) return;
    const double exact = std::ceil((to - from) / size);
    const bool bounded = exact <= MAX_TILES_PER_RUN;
    if (!bounded) size = (to - from) / MAX_TILES_PER_RUN;
    const long count = static_cast<long>(bounded ? exact : MAX_TILES_PER_RUN);
    // Each tile ends where the next one begins, to the last bit: the two
    // share their edge, so no pixel falls between them.
    for (long i = 0; i < count; ++i) {
        const double a = from + static_cast<double>(i) * size;
        const double b = std::min(from + static_cast<double>(i + 1) * size, to);
        emit(a, b, (b - a) / size);
    }
}

} // namespace

TextureRegion crawTextureRegion(const PngLoader::Image& image, int x, int y) {
    const int height = static_cast<int>(image.size());
    const int width = height == 0 ? 0 : static_cast<int>(image[0].size());
    int minX = width, minY = height, maxX = 0, maxY = 0;
    std::set<std::pair<int, int>> toVisit{{x, y}};
    std::set<std::pair<int, int>> visited;
    while (!toVisit.empty()) {
        auto [px, py] = *toVisit.begin();
        toVisit.erase(toVisit.begin());
        if (!opaque(image, px, py)) continue;
        visited.insert({px, py});
        minX = std::min(minX, px);
        maxX = std::max(maxX, px);
        minY = std::min(minY, py);
        maxY = std::max(maxY, py);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if ((dx != 0 || dy != 0) && inside(image, px + dx, py + dy) && !visited.contains({px + dx, py + dy}))
                    toVisit.insert({px + dx, py + dy});
    }
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    return {static_cast<float>(minX) / w, static_cast<float>(minY) / h, static_cast<float>(maxX + 1) / w,
            static_cast<float>(maxY + 1) / h};
}

SkinConfig createSkinConfig(const PngLoader::Image& image) {
    SkinConfig skin;
    const int height = static_cast<int>(image.size());
    const int width = height == 0 ? 0 : static_cast<int>(image[0].size());
    // An unreadable skin file: no pieces, so nothing is drawn.
    if (width == 0) return skin;
    std::pair<int, int> point{width / 2, height / 2};
    skin.regions[0] = crawTextureRegion(image, point.first, point.second);
    const std::pair<int, int> steps[8] = {{0, 1}, {1, 0}, {0, -1}, {0, -1}, {-1, 0}, {-1, 0}, {0, 1}, {0, 1}};
    for (int slot = 1; slot < 9; ++slot) {
        point = walk(image, point, steps[slot - 1].first, steps[slot - 1].second);
        skin.regions[slot] = crawTextureRegion(image, point.first, point.second);
    }
    return skin;
}

std::vector<Quad> backgroundQuads(const SkinConfig& skin, double imageWidth, double imageHeight, int frameHeight,
                                  double width, double height, double scale) {
    std::vector<Quad> quads;
    if (frameHeight <= 0 || scale <= 0) return quads;
    const double t = scale / frameHeight; // one skin pixel on screen
    const double x0 = -t * std::floor(width / t) / 2, x1 = -x0;
    const double y0 = -t * std::floor(height / t) / 2, y1 = -y0;
    const auto& r = skin.regions;
    auto pieceWidth = [&](const TextureRegion& g) { return (g.u_max - g.u_min) * imageWidth * t; };
    auto pieceHeight = [&](const TextureRegion& g) { return (g.v_max - g.v_min) * imageHeight * t; };
    const double xL = x0 + pieceWidth(r[6]), xR = x1 - pieceWidth(r[4]);
    const double yT = y1 - pieceHeight(r[6]), yB = y0 + pieceHeight(r[8]);

    auto whole = [&](const TextureRegion& g, double ax, double ay, double bx, double by) {
        quads.push_back({ax, ay, bx, by, g.u_min, 1.0 - g.v_max, g.u_max, 1.0 - g.v_min});
    };
    whole(r[6], x0, yT, xL, y1);
    whole(r[4], xR, yT, x1, y1);
    whole(r[8], x0, y0, xL, yB);
    whole(r[2], xR, y0, x1, yB);
    // Top and bottom edges repeat along x, the left end of the piece first.
    auto alongX = [&](const TextureRegion& g, double ay, double by) {
        tile(xL, xR, pieceWidth(g), [&](double a, double b, double part) {
            quads.push_back({a, ay, b, by, g.u_min, 1.0 - g.v_max, g.u_min + part * (g.u_max - g.u_min),
                             1.0 - g.v_min});
        });
    };
    alongX(r[5], yT, y1);
    alongX(r[1], y0, yB);
    // Left and right edges repeat upwards from the bottom.
    auto alongY = [&](const TextureRegion& g, double ax, double bx) {
        tile(yB, yT, pieceHeight(g), [&](double a, double b, double part) {
            quads.push_back({ax, a, bx, b, g.u_min, 1.0 - g.v_max, g.u_max,
                             part * (g.v_max - g.v_min) + 1.0 - g.v_max});
        });
    };
    alongY(r[7], x0, xL);
    alongY(r[3], xR, x1);
    const TextureRegion& c = r[0];
    tile(yB, yT, pieceHeight(c), [&](double ya, double yb, double rowPart) {
        tile(xL, xR, pieceWidth(c), [&](double xa, double xb, double part) {
            quads.push_back({xa, ya, xb, yb, c.u_min, 1.0 - c.v_max, c.u_min + part * (c.u_max - c.u_min),
                             rowPart * (c.v_max - c.v_min) + 1.0 - c.v_max});
        });
    });
    return quads;
}

Quad insetTexture(const Quad& quad, double margin) {
    // The share of the range that `margin` screen units show, at most half.
    const auto pulled = [margin](double from, double to, double extent) {
        const double share = extent > 0 ? std::min(margin / extent, 0.5) : 0.5;
        return (to - from) * share;
    };
    Quad inset = quad;
    const double du = pulled(quad.u0, quad.u1, std::abs(quad.x1 - quad.x0));
    const double dv = pulled(quad.v0, quad.v1, std::abs(quad.y1 - quad.y0));
    inset.u0 += du;
    inset.u1 -= du;
    inset.v0 += dv;
    inset.v1 -= dv;
    return inset;
}

std::array<double, 4> borderSize(const SkinConfig& skin, double imageWidth, double imageHeight, int frameHeight,
                                 double scale) {
    const auto& r = skin.regions;
    const float w = static_cast<float>(imageWidth);
    const float h = static_cast<float>(imageHeight);
    auto sized = [&](float pixels) { return static_cast<double>(pixels) * scale / frameHeight; };
    return {sized((r[6].u_max - r[6].u_min) * w), sized((r[4].u_max - r[4].u_min) * w),
            sized((r[6].v_max - r[6].v_min) * h), sized((r[8].v_max - r[8].v_min) * h)};
}

} // namespace MenuSkin
