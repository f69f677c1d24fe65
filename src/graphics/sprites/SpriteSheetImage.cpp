#include "graphics/sprites/SpriteSheetImage.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace SpriteSheetImage {

ImageMetadata readImageMetadata(const PngLoader::Image& image) {
    ImageMetadata metadata;
    size_t y = 0;
    for (; y < image.size() && !image[y].empty(); ++y) {
        const Color& pixel = image[y][0];
        if (pixel == MARKER_RED) continue;
        if (pixel == MARKER_WHITE) {
            metadata.shadow_rows.push_back(static_cast<unsigned>(y));
            continue;
        }
        break;
    }
    metadata.num_rows = static_cast<int>(y);

    const std::vector<Color>& top = image.empty() ? std::vector<Color>{} : image[0];
    for (const Color& pixel : top) {
        if (pixel == MARKER_RED)
            ++metadata.num_columns;
        else if (pixel == MARKER_YELLOW)
            metadata.centered = true;
        else
            break;
    }
    for (size_t x = top.size(); x > 0 && top[x - 1].a != 0; --x) metadata.base_palette.push_back(top[x - 1]);
    return metadata;
}

unsigned getNonShadowRow(unsigned index, const std::vector<unsigned>& shadowRows, int numRows) {
    unsigned seen = 0;
    for (int row = 0; row < numRows; ++row) {
        if (std::find(shadowRows.begin(), shadowRows.end(), static_cast<unsigned>(row)) != shadowRows.end())
            continue;
        if (seen == index) return static_cast<unsigned>(row);
        ++seen;
    }
    throw std::runtime_error("Too many shadow rows.");
}

void applyShadows(PngLoader::Image& image, const std::vector<unsigned>& shadowRows, int& numRows) {
    if (shadowRows.empty() || numRows <= 0) return;
    const int64_t height = static_cast<int64_t>(image.size());
    // One frame row and the border line above it.
    const int64_t band = (height - (numRows + 1)) / numRows + 1;
    for (size_t k = 0; k < shadowRows.size(); ++k) {
        const int64_t s = shadowRows[k];
        const int64_t d = getNonShadowRow(static_cast<unsigned>(k), shadowRows, numRows);
        for (int64_t j = d * band + 1; j <= d * band + band - 1; ++j) {
            const int64_t source = j + band * (s - d);
            if (j < 0 || j >= height || source < 0 || source >= height) continue;
            std::vector<Color>& to = image[j];
            const std::vector<Color>& from = image[source];
            for (size_t x = 0; x < to.size() && x < from.size(); ++x) {
                const Color& src = from[x];
                Color& dst = to[x];
                const float a = static_cast<float>(src.a) * static_cast<float>(0.00392156862745098);
                auto blend = [a](uint8_t s, uint8_t d) {
                    double value = static_cast<double>(static_cast<float>(s) * a) +
                                   static_cast<double>(d) * (1.0 - static_cast<double>(a));
                    return static_cast<uint8_t>(static_cast<int>(value));
                };
                dst.r = blend(src.r, dst.r);
                dst.g = blend(src.g, dst.g);
                dst.b = blend(src.b, dst.b);
                dst.a = std::max(src.a, dst.a);
            }
        }
    }
    for (auto s = shadowRows.rbegin(); s != shadowRows.rend(); ++s) {
        const int64_t first = std::min<int64_t>(band * *s, height);
        const int64_t last = std::min<int64_t>(first + band, static_cast<int64_t>(image.size()));
        if (first < static_cast<int64_t>(image.size())) image.erase(image.begin() + first, image.begin() + last);
    }
    numRows -= static_cast<int>(shadowRows.size());
}

void clearMarkers(PngLoader::Image& image, const ImageMetadata& metadata) {
    if (image.empty()) return;
    for (int y = 0; y < metadata.num_rows && y < static_cast<int>(image.size()); ++y)
        if (!image[y].empty()) image[y][0] = Color{};
    std::vector<Color>& top = image[0];
    for (int x = 0; x < metadata.num_columns && x < static_cast<int>(top.size()); ++x) top[x] = Color{};
    if (metadata.centered && static_cast<size_t>(metadata.num_columns) < top.size()) top[metadata.num_columns] = Color{};
    for (size_t i = 0; i < metadata.base_palette.size() && i < top.size(); ++i) top[top.size() - 1 - i] = Color{};
}

void recolour(PngLoader::Image& image, const std::vector<Color>& palette, const std::vector<Color>& colors) {
    std::map<Color, Color> replacement;
    for (size_t i = 0; i < palette.size() && i < colors.size(); ++i) replacement.try_emplace(palette[i], colors[i]);
    if (replacement.empty()) return;
    for (std::vector<Color>& row : image)
        for (Color& pixel : row) {
            auto found = replacement.find(pixel);
            if (found != replacement.end()) pixel = found->second;
        }
}

double aspectRatio(uint64_t width, uint64_t height, int columns, int rows) {
    const double innerWidth = static_cast<double>(static_cast<int64_t>(width) - (columns + 1));
    const double innerHeight = static_cast<double>(static_cast<int64_t>(height) - (rows + 1));
    return innerWidth / (innerHeight / rows * columns);
}

std::vector<uint8_t> textureBytes(const PngLoader::Image& image, std::array<float, 3>& averageColor) {
    std::vector<uint8_t> bytes;
    bytes.reserve(image.size() * (image.empty() ? 0 : image[0].size()) * 4);
    uint64_t sum[3] = {0, 0, 0};
    uint64_t count = 0;
    for (auto row = image.rbegin(); row != image.rend(); ++row)
        for (const Color& pixel : *row) {
            bytes.insert(bytes.end(), {pixel.r, pixel.g, pixel.b, pixel.a});
            if (pixel.a > 128) {
                sum[0] += pixel.r;
                sum[1] += pixel.g;
                sum[2] += pixel.b;
                ++count;
            }
        }
    // A sheet without any opaque pixel has no colour to average: black.
    for (int i = 0; i < 3; ++i)
        averageColor[i] = count == 0 ? 0.0f
                                     : static_cast<float>(static_cast<double>(sum[i]) /
                                                          (static_cast<double>(count) * 256.0));
    return bytes;
}

FrameRect frameRect(uint64_t width, uint64_t height, int columns, int rows, unsigned column, unsigned row) {
    FrameRect rect;
    if (columns <= 0 || rows <= 0 || width == 0 || height == 0) return rect;
    rect.fw = static_cast<int>((static_cast<int64_t>(width) - columns - 1) / columns);
    rect.fh = static_cast<int>((static_cast<int64_t>(height) - rows - 1) / rows);
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const float U = static_cast<float>(rect.fw) / w + 1.0f / w;
    const float V = static_cast<float>(rect.fh) / h + 1.0f / h;
    rect.uL = static_cast<float>(column) * U + 1.0f / w;
    rect.uR = static_cast<float>(column + 1) * U;
    const float rowsBelow = static_cast<float>(rows) - static_cast<float>(row) - 1.0f;
    rect.vB = rowsBelow * V + 1.0f / h;
    rect.vT = (rowsBelow + 1.0f) * V;
    rect.upad = 0.001f / w;
    rect.vpad = 0.001f / h;
    return rect;
}

std::vector<uint8_t> frameBytes(const std::vector<uint8_t>& texture, uint64_t width, uint64_t height, int columns,
                                int rows, unsigned column, unsigned row) {
    const FrameRect rect = frameRect(width, height, columns, rows, column, row);
    if (rect.fw <= 0 || rect.fh <= 0) return {};
    std::vector<uint8_t> bytes;
    bytes.reserve(static_cast<size_t>(rect.fw) * rect.fh * 4);
    const int64_t firstRow = (static_cast<int64_t>(rows) - row - 1) * (rect.fh + 1) + 1;
    const int64_t firstColumn = static_cast<int64_t>(column) * (rect.fw + 1) + 1;
    for (int64_t t = firstRow; t < firstRow + rect.fh; ++t)
        for (int64_t x = firstColumn; x < firstColumn + rect.fw; ++x) {
            const bool inside = t >= 0 && t < static_cast<int64_t>(height) && x >= 0 &&
                                x < static_cast<int64_t>(width) &&
                                (t * static_cast<int64_t>(width) + x) * 4 + 3 < static_cast<int64_t>(texture.size());
            for (int i = 0; i < 4; ++i)
                bytes.push_back(inside ? texture[static_cast<size_t>((t * width + x) * 4 + i)] : 0);
        }
    return bytes;
}

} // namespace SpriteSheetImage
