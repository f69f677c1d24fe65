#include "graphics/PngLoader.h"

#include "AtomicFile.h"
#include "RegularFile.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>


namespace {

// The libpng interface version this code is written against.
constexpr const char* PNG_INTERFACE_VERSION = "1.6.37";

// Larger images are refused before any pixel memory is taken, so a hostile
// header cannot ask for gigabytes. Terrain levels and sprite sheets are far
// smaller.
constexpr png_uint_32 MAX_DIMENSION = 32768;
constexpr uint64_t MAX_PIXELS = uint64_t{1} << 26;

// libpng reports fatal errors through a callback that must not return. The
// callback copies the text into this plain buffer and long-jumps back to the
// setjmp of the decoding function. Everything that lives across that jump is
// owned by the caller of the decoding function, never by an automatic object
// of a frame the jump skips, so no destructor is ever bypassed.
struct PngErrorText {
    char text[256] = {};
};

void recordError(png_structp png, png_const_charp message) {
    auto* error = static_cast<PngErrorText*>(png_get_error_ptr(png));
    if (error != nullptr) {
        std::snprintf(error->text, sizeof(error->text), "%s", message != nullptr ? message : "unknown error");
    }
    png_longjmp(png, 1);
}

// Warnings (unknown chunks, odd colour profiles) do not stop the read; the
// image is still usable, so they are not printed.
void ignoreWarning(png_structp, png_const_charp) {}

void printError(const std::string& text) {
    std::cout << ("Error. " + text + "\n") << std::flush;
}

// Closes a FILE* on every path out of a scope.
struct FileCloser {
    std::FILE* file = nullptr;
    ~FileCloser() {
        if (file != nullptr) {
            std::fclose(file);
        }
    }
};

struct ReadState {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngErrorText error;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    std::vector<png_byte> pixels;  // height rows of width RGBA pixels
    std::vector<png_bytep> rows;   // one pointer per row into pixels
    bool tooLarge = false;

    ~ReadState() {
        if (png != nullptr) {
            png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
        }
    }
};

void appendToMemory(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void flushNothing(png_structp) {}

// All libpng calls of a read. Returns false when libpng raised an error (the
// text is in state.error) or the image is refused. No automatic object with a
// destructor lives in this frame after setjmp.
bool decode(ReadState& state) {
    if (setjmp(png_jmpbuf(state.png))) {
        return false;
    }
    png_init_io(state.png, state.file);
    png_set_user_limits(state.png, MAX_DIMENSION, MAX_DIMENSION);
    png_read_info(state.png, state.info);

    state.width = png_get_image_width(state.png, state.info);
    state.height = png_get_image_height(state.png, state.info);
    const png_byte colorType = png_get_color_type(state.png, state.info);
    const png_byte bitDepth = png_get_bit_depth(state.png, state.info);
    if (uint64_t{state.width} * state.height > MAX_PIXELS) {
        state.tooLarge = true;
        return false;
    }

    if (bitDepth == 16) {
        png_set_strip_16(state.png);
    }
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(state.png);
    }
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) {
        png_set_expand_gray_1_2_4_to_8(state.png);
    }
    if (png_get_valid(state.png, state.info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(state.png);
    }
    if (colorType == PNG_COLOR_TYPE_RGB || colorType == PNG_COLOR_TYPE_GRAY ||
        colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_filler(state.png, 0xFF, PNG_FILLER_AFTER);
    }
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(state.png);
    }
    // Interlaced files need libpng to run its passes over the whole image.
    png_set_interlace_handling(state.png);
    png_read_update_info(state.png, state.info);

    const size_t rowBytes = png_get_rowbytes(state.png, state.info);
    if (rowBytes != size_t{state.width} * 4) {
        std::snprintf(state.error.text, sizeof(state.error.text),
                      "unexpected row size %zu after conversion to RGBA", rowBytes);
        return false;
    }
    state.pixels.resize(rowBytes * state.height);
    state.rows.resize(state.height);
    for (png_uint_32 y = 0; y < state.height; ++y) {
        state.rows[y] = state.pixels.data() + y * rowBytes;
    }
    png_read_image(state.png, state.rows.data());
    png_read_end(state.png, nullptr);
    return true;
}

struct WriteState {
    std::FILE* file = nullptr;
    std::string* memory = nullptr; // where the bytes go instead of file, when set
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngErrorText error;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    std::vector<png_bytep> rows;  // one pointer per row of RGBA bytes

    ~WriteState() {
        if (png != nullptr) {
            png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
        }
    }
};

// All libpng calls of a write; the same rule on automatic objects as decode.
bool encode(WriteState& state) {
    if (setjmp(png_jmpbuf(state.png))) {
        return false;
    }
    if (state.memory != nullptr) {
        png_set_write_fn(state.png, state.memory, appendToMemory, flushNothing);
    } else {
        png_init_io(state.png, state.file);
    }
    png_set_IHDR(state.png, state.info, state.width, state.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(state.png, state.info);
    png_write_image(state.png, state.rows.data());
    png_write_end(state.png, nullptr);
    return true;
}

} // namespace

namespace PngLoader {

Image loadPng(const std::string& path) {
    std::string error;
    Image image = loadPng(path, error);
    if (!error.empty()) {
        printError(error);
    }
    return image;
}

Image loadPng(const std::string& path, std::string& error) {
    error.clear();
    FileCloser closer;
    std::string problem;
    const int fd = openRegularFile(path, problem);
    closer.file = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
    if (closer.file == nullptr) {
        if (fd >= 0) {
            problem = std::strerror(errno);
            ::close(fd);
        }
        error = "Could not open PNG file " + path + ": " + (problem.empty() ? "no such file" : problem) + ".";
        return {};
    }

    ReadState state;
    state.file = closer.file;
    state.png = png_create_read_struct(PNG_INTERFACE_VERSION, &state.error, recordError, ignoreWarning);
    if (state.png == nullptr) {
        error = "Could not set up the PNG reader for " + path + ".";
        return {};
    }
    state.info = png_create_info_struct(state.png);
    if (state.info == nullptr) {
        error = "Could not set up the PNG reader for " + path + ".";
        return {};
    }

    if (!decode(state)) {
        if (state.tooLarge) {
            error = "PNG file " + path + " is too large: " + std::to_string(state.width) + " x " +
                    std::to_string(state.height) + " pixels.";
        } else {
            error = "Could not read PNG file " + path + ": " + state.error.text + ".";
        }
        return {};
    }

    Image image(state.height, std::vector<Color>(state.width));
    for (png_uint_32 y = 0; y < state.height; ++y) {
        const png_byte* source = state.rows[y];
        std::vector<Color>& row = image[y];
        for (png_uint_32 x = 0; x < state.width; ++x) {
            row[x] = Color{source[4 * x], source[4 * x + 1], source[4 * x + 2], source[4 * x + 3]};
        }
    }
    return image;
}

std::optional<ImageSize> readImageSize(const std::string& path) {
    FileCloser closer;
    std::string problem;
    const int fd = openRegularFile(path, problem);
    closer.file = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
    if (closer.file == nullptr) {
        if (fd >= 0) ::close(fd);
        return std::nullopt;
    }
    // Signature (8 bytes), then the first chunk, which must be IHDR: length
    // (4), type (4), width (4), height (4), all big-endian.
    unsigned char header[24];
    if (std::fread(header, 1, sizeof(header), closer.file) != sizeof(header) || png_sig_cmp(header, 0, 8) != 0 ||
        std::memcmp(header + 12, "IHDR", 4) != 0) {
        return std::nullopt;
    }
    const auto bigEndian = [&header](int at) {
        return (uint32_t{header[at]} << 24) | (uint32_t{header[at + 1]} << 16) | (uint32_t{header[at + 2]} << 8) |
               uint32_t{header[at + 3]};
    };
    return ImageSize{bigEndian(16), bigEndian(20)};
}

namespace {

// Refuses, with writePng's error line, an image that cannot be written.
bool checkWritable(const std::string& path, const Image& image) {
    if (image.empty() || image.front().empty()) {
        printError("Could not write PNG file " + path + ": the image has no pixels.");
        return false;
    }
    const size_t width = image.front().size();
    for (const std::vector<Color>& row : image) {
        if (row.size() != width) {
            printError("Could not write PNG file " + path + ": its rows differ in length.");
            return false;
        }
    }
    if (width > MAX_DIMENSION || image.size() > MAX_DIMENSION) {
        printError("Could not write PNG file " + path + ": the image is too large.");
        return false;
    }
    return true;
}

// Hands the image's rows to the state.
void takeRows(WriteState& state, const Image& image) {
    // Color is four bytes red, green, blue, alpha, the PNG's own pixel
    // layout, so each row's storage is handed to libpng as it is.
    static_assert(sizeof(Color) == 4);
    state.width = static_cast<png_uint_32>(image.front().size());
    state.height = static_cast<png_uint_32>(image.size());
    state.rows.reserve(image.size());
    for (const std::vector<Color>& row : image) {
        state.rows.push_back(reinterpret_cast<png_bytep>(const_cast<Color*>(row.data())));
    }
}

} // namespace

std::optional<std::string> encodePng(const std::string& path, const Image& image) {
    if (!checkWritable(path, image)) {
        return std::nullopt;
    }
    std::string bytes;
    WriteState state;
    takeRows(state, image);
    state.memory = &bytes;
    state.png = png_create_write_struct(PNG_INTERFACE_VERSION, &state.error, recordError, ignoreWarning);
    if (state.png != nullptr) {
        state.info = png_create_info_struct(state.png);
    }
    if (state.png == nullptr || state.info == nullptr) {
        printError("Could not set up the PNG writer for " + path + ".");
        return std::nullopt;
    }
    if (!encode(state)) {
        printError("Could not encode PNG file " + path + ": " + state.error.text + ".");
        return std::nullopt;
    }
    return bytes;
}

bool writePng(const std::string& path, const Image& image) {
    if (!checkWritable(path, image)) {
        return false;
    }
    WriteState state;
    takeRows(state, image);

    // The shared atomic writer puts the bytes in a temporary file beside the
    // target and renames it over the target only once they are all on disk.
    return writeFileAtomically(path, [&state, &path](std::FILE* file) {
        state.file = file;
        state.png = png_create_write_struct(PNG_INTERFACE_VERSION, &state.error, recordError, ignoreWarning);
        if (state.png != nullptr) {
            state.info = png_create_info_struct(state.png);
        }
        if (state.png == nullptr || state.info == nullptr) {
            printError("Could not set up the PNG writer for " + path + ".");
            return false;
        }
        if (!encode(state)) {
            printError("Could not encode PNG file " + path + ": " + state.error.text + ".");
            return false;
        }
        return true;
    });
}

} // namespace PngLoader
