// Reads and writes PNG files as plain grids of 8-bit RGBA pixels through
// libpng. Every PNG the program touches passes through here: sprite sheets,
// wall masks, menu skins and window icons are read; the terrain levels of
// saved games are read and written. No state is kept between calls, so any
// thread may call it.
#pragma once

#include "graphics/Color.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace PngLoader {

// Rows top first, each row left pixel first; all rows are the image width.
using Image = std::vector<std::vector<Color>>;

// Reads any PNG colour type and bit depth as 8-bit RGBA: 16-bit samples keep
// their high byte, palettes and grey become RGB, a tRNS chunk becomes alpha
// and files without transparency read as opaque. A file that cannot be
// opened, is corrupt or is truncated prints an "Error. " line and gives an
// empty image (no rows); the process goes on. Only a regular file is read.
Image loadPng(const std::string& path);
// The same, but the error's text (without "Error. ") goes into error instead
// of being printed, for a caller that words its own one line.
Image loadPng(const std::string& path, std::string& error);

// The width and height an image's header announces, read from its first 24
// bytes without decoding anything: lets a caller refuse an image too large
// for its use before any pixel memory is taken. Nothing (and no message)
// when the file cannot be opened or does not begin with a PNG signature and
// header chunk.
struct ImageSize {
    uint32_t width = 0;
    uint32_t height = 0;
};
std::optional<ImageSize> readImageSize(const std::string& path);

// Writes the image as an 8-bit RGBA PNG. The image needs at least one row, a
// non-zero width and all rows as long as the first. The bytes go to a
// temporary file beside the target, which is renamed over the target only
// once complete, so a reader never sees a half-written file. Returns false,
// after an "Error. " line, when nothing was written; the target then keeps
// whatever it held before. Goes through the shared atomic file writer.
bool writePng(const std::string& path, const Image& image);
// The bytes writePng would write for the image, encoded in memory, for a
// writer that saves one image under several names. Nothing, after the
// "Error. " line writePng would print, when the image cannot be encoded.
std::optional<std::string> encodePng(const std::string& path, const Image& image);

} // namespace PngLoader
