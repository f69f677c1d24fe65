// The sprite-sheet image format, read without OpenGL: the marker pixels
// (frame rows down column 0, frame columns along row 0, a centred flag, the
// base palette at the right end of row 0, shadow rows), recolouring, shadow
// rows laid over their ordinary rows, the texture bytes and the frame
// rectangles in texture units. DebugSpriteDrawer loads sheets through these;
// tests and tools check images with them. Pure functions; any thread.
#pragma once

#include "graphics/Color.h"
#include "graphics/PngLoader.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace SpriteSheetImage {

inline constexpr Color MARKER_RED{255, 0, 0, 255};      // an ordinary frame row or a frame column
inline constexpr Color MARKER_WHITE{255, 255, 255, 255}; // a shadow frame row
inline constexpr Color MARKER_YELLOW{255, 255, 0, 255};  // the centred flag, after the column markers

struct ImageMetadata {
    int num_rows = 0;                  // frame rows, shadow rows included
    int num_columns = 0;               // frame columns
    std::vector<Color> base_palette;   // from the rightmost pixel of row 0 leftwards
    std::vector<unsigned> shadow_rows; // frame rows marked as shadows, ascending
    bool centered = false;             // a yellow pixel followed the column markers
};

// Reads the markers of an image that has at least one non-empty row.
ImageMetadata readImageMetadata(const PngLoader::Image& image);

// The frame row number of the index-th frame row (from 0, among rows 0 to
// numRows - 1) that is not a shadow row. Raises "Too many shadow rows." when
// there is none.
unsigned getNonShadowRow(unsigned index, const std::vector<unsigned>& shadowRows, int numRows);

// Lays the k-th shadow row over the k-th ordinary row (colour weighted by the
// shadow's alpha, the larger alpha kept), then removes the shadow rows and
// the border line above each. numRows counts the shadow rows and is lowered
// by their number. Rows the image lacks (an image not cut to the format) are
// skipped rather than read.
void applyShadows(PngLoader::Image& image, const std::vector<unsigned>& shadowRows, int& numRows);

// Clears the marker pixels and the palette strip to transparent.
void clearMarkers(PngLoader::Image& image, const ImageMetadata& metadata);

// Replaces every pixel equal to palette entry i by colors[i], for the entries
// that have a colour; the first occurrence of a repeated palette colour wins.
void recolour(PngLoader::Image& image, const std::vector<Color>& palette, const std::vector<Color>& colors);

// Width over height of one frame, from the sheet's size and counts as read.
double aspectRatio(uint64_t width, uint64_t height, int columns, int rows);

// The RGBA bytes of the image, bottom row first (the order OpenGL takes),
// and the average red, green and blue of the pixels with alpha above 128,
// each sum divided by 256 times their count (0 when there are none).
std::vector<uint8_t> textureBytes(const PngLoader::Image& image, std::array<float, 3>& averageColor);

// One frame's rectangle in texture units (u to the right, v upwards), with
// the inset of a thousandth of a texel that the drawing operations use.
struct FrameRect {
    float uL = 0, uR = 0; // left and right edges
    float vB = 0, vT = 0; // bottom and top edges
    float upad = 0;       // horizontal inset
    float vpad = 0;       // vertical inset
    int fw = 0, fh = 0;   // frame width and height in pixels
};
FrameRect frameRect(uint64_t width, uint64_t height, int columns, int rows, unsigned column, unsigned row);

// The fw·fh·4 bytes of frame (column, row) out of bottom-up texture bytes of
// a width × height sheet, the frame's bottom row first. Texels outside the
// sheet read as zero.
std::vector<uint8_t> frameBytes(const std::vector<uint8_t>& texture, uint64_t width, uint64_t height, int columns,
                                int rows, unsigned column, unsigned row);

} // namespace SpriteSheetImage
