/*
 * Checks PNG loading, writing and in-memory encoding by passing real files through a folder that
 * is made anew for each test. For colour types that need converting, writeRaw produces the file
 * with libpng directly, and the loader's RGBA pixels are compared with values worked out by hand.
 * Other tests send an image through writePng and read it back, or take the bytes it wrote and
 * damage them. Failures are expected as an empty or false result plus a line on standard output,
 * so stdout is captured around the calls that check it.
 */
#include "graphics/PngLoader.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A fresh folder per test, removed at the end.
class PngLoaderTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id and test name together keep test processes that run at the same time out
        // of each other's folders.
        folder = fs::temp_directory_path() /
                 ("quillmarsh_png_" + std::to_string(getpid()) + "_" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids get reused, so a folder left by a run that died before TearDown could have
        // this very name. Files in it would upset the tests that list or count the folder's
        // contents. Removing a path that doesn't exist is not an error.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string path(const std::string& name) const { return (folder / name).string(); }

    fs::path folder;
};

// The raw form of a test file, written with libpng itself so the loader is
// checked against colour types it never writes.
struct RawPng {
    // libpng is told these sizes and not those of the vectors, so rows must hold height entries,
    // each long enough for width pixels at the chosen depth. Ten one-bit pixels, for example, need
    // two bytes.
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 8;
    int colorType = PNG_COLOR_TYPE_RGBA;
    std::vector<std::vector<png_byte>> rows;  // packed as the file stores them
    std::vector<png_color> palette;
    std::vector<png_byte> transparency;       // tRNS alphas of palette entries
};

// Returns true only if libpng got through the whole file. Callers wrap it in ASSERT_TRUE, so that
// a test stops there and doesn't blame the loader for a bad input file.
bool writeRaw(const std::string& path, const RawPng& raw) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    // With null handlers libpng uses its own error routine, which prints to stderr and then jumps
    // to the setjmp point below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Built before setjmp, so that a longjmp out of the guarded block never skips the destructor
    // of a C++ object created inside it.
    std::vector<png_bytep> rows;
    for (const auto& row : raw.rows) {
        // png_write_image takes pointers to non-const rows, though it only reads them. The
        // pointers stay valid because raw outlives the call.
        rows.push_back(const_cast<png_bytep>(row.data()));
    }
    volatile bool ok = false; // survives the longjmp of a libpng error
    // setjmp returns zero on the first pass. A libpng error comes back here with a nonzero value,
    // which skips the block and leaves ok false for the shared cleanup below.
    if (!setjmp(png_jmpbuf(png))) {
        png_init_io(png, file);
        png_set_IHDR(png, info, raw.width, raw.height, raw.bitDepth, raw.colorType, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // The palette and tRNS have to be set before png_write_info, which emits the chunks that
        // come ahead of the pixels.
        if (!raw.palette.empty()) {
            png_set_PLTE(png, info, raw.palette.data(), static_cast<int>(raw.palette.size()));
        }
        if (!raw.transparency.empty()) {
            // The last argument is the single transparent colour used by grey and RGB images;
            // palette images use the alpha array instead.
            png_set_tRNS(png, info, raw.transparency.data(), static_cast<int>(raw.transparency.size()), nullptr);
        }
        png_write_info(png, info);
        png_write_image(png, rows.data());
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    // png_init_io only borrows the FILE, so destroying the write struct doesn't close it.
    std::fclose(file);
    return ok;
}

Color rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { return Color{r, g, b, a}; }

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST_F(PngLoaderTest, SixteenBitRgbaKeepsTheHighByteOfEachSample) {
    RawPng raw;
    raw.width = 2;
    raw.height = 1;
    raw.bitDepth = 16;
    raw.colorType = PNG_COLOR_TYPE_RGBA;
    // Samples are stored high byte first, eight bytes to a pixel. The second pixel's red, 0x00FF,
    // tells cutting from scaling: cutting gives 0x00, while rounding 255 / 257 would give 1.
    raw.rows = {{0x12, 0x34, 0xAB, 0xCD, 0xFF, 0x00, 0x80, 0x01,  0x00, 0xFF, 0x7F, 0xFF, 0x01, 0x02, 0x00, 0x00}};
    ASSERT_TRUE(writeRaw(path("deep.png"), raw));

    PngLoader::Image image = PngLoader::loadPng(path("deep.png"));
    ASSERT_EQ(image.size(), 1u);
    ASSERT_EQ(image[0].size(), 2u);
    EXPECT_EQ(image[0][0], rgba(0x12, 0xAB, 0xFF, 0x80));
    EXPECT_EQ(image[0][1], rgba(0x00, 0x7F, 0x01, 0x00));
}

TEST_F(PngLoaderTest, OneBitGreyReadsAsOpaqueGreyRgba) {
    RawPng raw;
    raw.width = 10;  // more than one byte per row: bits 1010000011
    raw.height = 2;
    raw.bitDepth = 1;
    raw.colorType = PNG_COLOR_TYPE_GRAY;
    // The leftmost pixel is the highest bit. The low six bits of the second byte are padding and
    // must not show up as pixels.
    raw.rows = {{0b10100000, 0b11000000}, {0x00, 0x00}};
    ASSERT_TRUE(writeRaw(path("bits.png"), raw));

    PngLoader::Image image = PngLoader::loadPng(path("bits.png"));
    ASSERT_EQ(image.size(), 2u);
    ASSERT_EQ(image[0].size(), 10u);
    const Color white = rgba(255, 255, 255, 255);
    const Color black = rgba(0, 0, 0, 255);
    const std::vector<Color> expected = {white, black, white, black, black, black, black, black, white, white};
    EXPECT_EQ(image[0], expected);
    EXPECT_EQ(image[1], std::vector<Color>(10, black));
}

TEST_F(PngLoaderTest, PaletteTakesAlphaFromTrnsAndIsOpaqueWithout) {
    RawPng raw;
    raw.width = 3;
    raw.height = 1;
    raw.bitDepth = 8;
    raw.colorType = PNG_COLOR_TYPE_PALETTE;
    raw.palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
    raw.rows = {{2, 0, 1}};
    ASSERT_TRUE(writeRaw(path("opaque.png"), raw));
    // tRNS shorter than the palette: entries past it stay opaque.
    raw.transparency = {0, 128};
    // Only the tRNS chunk differs from the first file. The row's indices 2, 0, 1 now get alphas
    // 255 (no entry), 0 and 128.
    ASSERT_TRUE(writeRaw(path("clear.png"), raw));

    PngLoader::Image opaque = PngLoader::loadPng(path("opaque.png"));
    EXPECT_EQ(opaque, (PngLoader::Image{{rgba(70, 80, 90, 255), rgba(10, 20, 30, 255), rgba(40, 50, 60, 255)}}));
    PngLoader::Image clear = PngLoader::loadPng(path("clear.png"));
    EXPECT_EQ(clear, (PngLoader::Image{{rgba(70, 80, 90, 255), rgba(10, 20, 30, 0), rgba(40, 50, 60, 128)}}));
}

TEST_F(PngLoaderTest, RgbAndGreyAlphaBecomeRgba) {
    RawPng rgb;
    rgb.width = 1;
    rgb.height = 1;
    rgb.colorType = PNG_COLOR_TYPE_RGB;
    rgb.rows = {{1, 2, 3}};
    ASSERT_TRUE(writeRaw(path("rgb.png"), rgb));
    RawPng greyAlpha;
    greyAlpha.width = 1;
    greyAlpha.height = 1;
    greyAlpha.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
    greyAlpha.rows = {{77, 9}};
    ASSERT_TRUE(writeRaw(path("ga.png"), greyAlpha));

    EXPECT_EQ(PngLoader::loadPng(path("rgb.png")), (PngLoader::Image{{rgba(1, 2, 3, 255)}}));
    EXPECT_EQ(PngLoader::loadPng(path("ga.png")), (PngLoader::Image{{rgba(77, 77, 77, 9)}}));
}

TEST_F(PngLoaderTest, WriteThenReadGivesTheSameColoursAndLeavesNoTemporaryFile) {
    PngLoader::Image image(3, std::vector<Color>(4));
    for (size_t y = 0; y < image.size(); ++y) {
        for (size_t x = 0; x < image[y].size(); ++x) {
            // The products stay within a byte: at most 180, 200, 5 and 255. Column 0 has alpha 0
            // but still carries colour, such as (0, 200, 2, 0) in the last row, so a round trip
            // that cleared the colour of transparent pixels would fail.
            image[y][x] = rgba(static_cast<uint8_t>(x * 60), static_cast<uint8_t>(y * 100),
                               static_cast<uint8_t>(x + y), static_cast<uint8_t>(x * 85));
        }
    }
    testing::internal::CaptureStdout();
    EXPECT_TRUE(PngLoader::writePng(path("level.png"), image));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(PngLoader::loadPng(path("level.png")), image);

    // Overwriting replaces the file whole.
    PngLoader::Image other(1, std::vector<Color>(1, rgba(9, 8, 7, 6)));
    EXPECT_TRUE(PngLoader::writePng(path("level.png"), other));
    EXPECT_EQ(PngLoader::loadPng(path("level.png")), other);

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Comparing the full listing catches a leftover file under any name.
    EXPECT_EQ(names, std::vector<std::string>{"level.png"});
}

// Encoding in memory gives the very bytes writePng puts in the file, and
// refuses what writePng refuses with the same line.
TEST_F(PngLoaderTest, EncodedBytesAreTheWrittenFile) {
    PngLoader::Image image(5, std::vector<Color>(7));
    for (size_t y = 0; y < image.size(); ++y) {
        for (size_t x = 0; x < image[y].size(); ++x) {
            image[y][x] = rgba(static_cast<uint8_t>(x * 30), static_cast<uint8_t>(y * 50), 7, 255);
        }
    }
    testing::internal::CaptureStdout();
    ASSERT_TRUE(PngLoader::writePng(path("written.png"), image));
    const std::optional<std::string> bytes = PngLoader::encodePng(path("unused.png"), image);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_TRUE(bytes.has_value());
    std::ifstream written(path("written.png"), std::ios::binary);
    EXPECT_EQ(*bytes, std::string(std::istreambuf_iterator<char>(written), {}));
    // The path handed to encodePng must not lead to a file on disk.
    EXPECT_FALSE(fs::exists(path("unused.png")));

    // One image has no rows, the other has rows of one and zero pixels. Both calls get the same
    // path, so their messages can be compared whole.
    for (const PngLoader::Image& bad : {PngLoader::Image{}, PngLoader::Image{{rgba(1, 2, 3, 4)}, {}}}) {
        testing::internal::CaptureStdout();
        EXPECT_FALSE(PngLoader::writePng(path("bad.png"), bad));
        const std::string writeLine = testing::internal::GetCapturedStdout();
        testing::internal::CaptureStdout();
        EXPECT_FALSE(PngLoader::encodePng(path("bad.png"), bad).has_value());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), writeLine);
        EXPECT_NE(writeLine.find("Error. Could not write PNG file"), std::string::npos);
    }
}

TEST_F(PngLoaderTest, CorruptTruncatedOrMissingFilesGiveAnEmptyImageAndAnError) {
    PngLoader::Image image(8, std::vector<Color>(8, rgba(1, 2, 3, 4)));
    ASSERT_TRUE(PngLoader::writePng(path("good.png"), image));
    const std::string bytes = readBytes(path("good.png"));

    // The temporary stream is closed at the end of the statement, so the bytes are on disk before
    // the file is loaded.
    std::ofstream(path("truncated.png"), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    std::string corrupt = bytes;
    // XOR with a nonzero value changes each byte it touches. Stopping 12 bytes short leaves the
    // closing IEND chunk intact, so the damage lies before it.
    for (size_t i = 40; i < corrupt.size() - 12; ++i) {  // pixel data, past the header
        corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5A);
    }
    std::ofstream(path("corrupt.png"), std::ios::binary) << corrupt;
    // Cut just before the closing IEND chunk: the pixels are all there, but
    // the file is still incomplete.
    std::ofstream(path("noend.png"), std::ios::binary) << bytes.substr(0, bytes.size() - 12);
    std::ofstream(path("text.png"), std::ios::binary) << "not a png at all";
    // Opening the stream is enough to create a file of zero bytes.
    std::ofstream(path("empty.png"), std::ios::binary);
    std::string badHeader = bytes;
    // Eight signature bytes, four of length and four of chunk type put the width's top byte at
    // offset 16, turning 8 into 0x7F000008.
    badHeader[16] = '\x7f';  // width far beyond any limit; the CRC no longer matches either
    std::ofstream(path("header.png"), std::ios::binary) << badHeader;

    for (const char* name : {"truncated.png", "noend.png", "corrupt.png", "text.png", "empty.png", "header.png", "missing.png"}) {
        SCOPED_TRACE(name);
        testing::internal::CaptureStdout();
        PngLoader::Image result = PngLoader::loadPng(path(name));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(result.empty());
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(out.rfind("Error. ", 0), 0u) << out;
        EXPECT_NE(out.find(name), std::string::npos) << out;
        EXPECT_EQ(out.back(), '\n');
    }
}

TEST_F(PngLoaderTest, FailedWritesReportAndKeepTheOldFile) {
    PngLoader::Image old(1, std::vector<Color>(2, rgba(5, 5, 5, 255)));
    ASSERT_TRUE(PngLoader::writePng(path("keep.png"), old));
    const std::string before = readBytes(path("keep.png"));

    struct Case {
        const char* what;
        std::string target;
        PngLoader::Image image;
    };
    // The first three cases aim at the existing keep.png with images that can't be written; the
    // last two use a valid pixel and a target that can't be.
    const std::vector<Case> cases = {
        {"no rows", path("keep.png"), {}},
        {"empty row", path("keep.png"), {{}}},
        {"ragged rows", path("keep.png"), {{rgba(1, 1, 1, 1), rgba(1, 1, 1, 1)}, {rgba(2, 2, 2, 2)}}},
        {"missing folder", path("nowhere/level.png"), {{rgba(1, 1, 1, 1)}}},
        {"target is a folder", folder.string(), {{rgba(1, 1, 1, 1)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(PngLoader::writePng(c.target, c.image));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.rfind("Error. Could not", 0), 0u) << out;
        EXPECT_NE(out.find(c.target), std::string::npos) << out;
    }
    // Comparing raw bytes is stricter than comparing pixels: even a rewrite with the same colours
    // but other encoding would show.
    EXPECT_EQ(readBytes(path("keep.png")), before);
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1u);  // no temporary file left behind
}

TEST_F(PngLoaderTest, HugeDeclaredSizeIsRefusedBeforeAllocating) {
    // A valid signature and IHDR declaring 20000 x 20000 RGBA pixels (1.6 GB),
    // and the start of an IDAT chunk: refused from the header alone.
    std::string header = "\x89PNG\r\n\x1a\n";
    // Starts at the chunk type because the CRC covers type and data but not the length. 0x4E20 is
    // 20000; the 8 and 6 are the bit depth and the RGBA colour type.
    const unsigned char ihdr[] = {'I', 'H', 'D', 'R', 0, 0, 0x4E, 0x20, 0, 0, 0x4E, 0x20, 8, 6, 0, 0, 0};
    const uLong crc = crc32(0, ihdr, sizeof(ihdr));
    // The explicit length is needed since the text begins with zero bytes, where a plain C string
    // would end. The value 13 counts the IHDR data without its type.
    header += std::string("\0\0\0\x0d", 4);
    header += std::string(reinterpret_cast<const char*>(ihdr), sizeof(ihdr));
    // PNG stores the CRC with its highest byte first. It has to be right, or the file could be
    // refused for a bad checksum and not for its size.
    for (int shift = 24; shift >= 0; shift -= 8) {
        header += static_cast<char>((crc >> shift) & 0xFF);
    }
    header += std::string("\0\0\x10\0IDAT", 8);  // the start of the pixel data, which never comes
    std::ofstream(path("huge.png"), std::ios::binary) << header;

    testing::internal::CaptureStdout();
    EXPECT_TRUE(PngLoader::loadPng(path("huge.png")).empty());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Error. PNG file"), std::string::npos) << out;
    // An empty image alone would prove little, as running out of pixel data fails too; the wording
    // shows that the size was the reason.
    EXPECT_NE(out.find("too large"), std::string::npos) << out;
}
