// "explored.bin": the exact bytes of an unexplored and of a small explored
// map, the round trip, and files of every wrong shape left unread.
#include "saving/HexExploredMapLoader.h"

#include "../TemporaryFolder.h"
#include "control/HexExploredMap.h"
#include "terrain/HexTerrain.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Little-endian bytes of the numbers, eight each.
std::string words(std::initializer_list<uint64_t> values) {
    std::string bytes;
    for (uint64_t value : values) {
        for (int i = 0; i < 8; ++i) {
            bytes += static_cast<char>(value >> (8 * i) & 0xff);
        }
    }
    return bytes;
}

struct HexExploredMapLoaderTest : testing::Test {
    HexTerrain terrain{2}; // four columns
    HexExploredMap map{&terrain};
    TemporaryFolder folder;

    std::string save(const std::string& name) {
        EXPECT_TRUE(HexExploredMapLoader(&map).saveToDisk(folder.file(name)));
        return TemporaryFolder::read(folder.file(name));
    }
    void load(const std::string& bytes) { HexExploredMapLoader(&map).loadFromDisk(folder.write("explored.bin", bytes)); }
};

} // namespace

TEST_F(HexExploredMapLoaderTest, TheCountAndTheWordsAreWrittenAndReadBack) {
    EXPECT_EQ(save("unexplored.bin"), std::string(8, '\0'));

    map.markExplored(HexCoord(1, 0, 63));
    map.markExplored(HexCoord(0, 1, 0));
    map.markExplored(HexCoord(0, 1, 9));
    const std::string bytes = save("explored.bin");
    EXPECT_EQ(bytes, words({4, 0, 0x201, uint64_t{1} << 63, 0}));
    EXPECT_EQ(bytes.size(), 8u + 8u * 4u);

    HexExploredMap other(&terrain);
    HexExploredMapLoader(&other).loadFromDisk(folder.file("explored.bin"));
    EXPECT_EQ(other.getColumns(), map.getColumns());
    EXPECT_TRUE(other.isExplored(HexCoord(0, 1, 9)));
}

TEST_F(HexExploredMapLoaderTest, AFileOfAnyOtherShapeOrSizeLeavesTheMapAsItWas) {
    map.markExplored(HexCoord(1, 1, 1));
    const std::vector<uint64_t> before = map.getColumns();
    const std::vector<std::string> refused = {
        "",                                   // no count
        std::string(5, '\0'),                 // a short count
        words({0}),                           // consistent, but no words for four columns
        words({3, 1, 1, 1, 1}),               // a count one less than the words that follow
        words({4, 1, 1, 1, 1}) + "x",         // one byte too many
        words({4, 1, 1, 1}),                  // a word missing
        words({9, 1, 1, 1, 1, 1, 1, 1, 1, 1}), // consistent, for a terrain of another size
    };
    for (const std::string& bytes : refused) {
        // A shape that no map writes stops the load with its one line; words
        // for another terrain (or none for this one) are a file of the right
        // shape, refused quietly.
        const bool damaged = bytes.size() < 8 || bytes.size() % 8 != 0 || bytes.size() != 8 + 8 * static_cast<size_t>(bytes[0]);
        std::string error;
        testing::internal::CaptureStdout();
        try {
            load(bytes);
        } catch (const std::runtime_error& thrown) {
            error = thrown.what();
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << bytes.size() << " bytes";
        EXPECT_EQ(map.getColumns(), before) << bytes.size() << " bytes";
        EXPECT_EQ(error, damaged ? "Error. The explored map file " + folder.file("explored.bin") + " is damaged (" +
                                       std::to_string(bytes.size()) +
                                       " bytes, not 8 bytes and 8 per column word); the save is left as it is."
                                 : "")
            << bytes.size() << " bytes";
    }
    HexExploredMapLoader(&map).loadFromDisk(folder.file("missing.bin"));
    EXPECT_EQ(map.getColumns(), before);
    load(words({4, 1, 2, 3, 4}));
    EXPECT_EQ(map.getColumns(), (std::vector<uint64_t>{1, 2, 3, 4}));
}

TEST_F(HexExploredMapLoaderTest, AFileOfAnySizeCostsNoMoreThanTheMapOfThisTerrain) {
    map.markExplored(HexCoord(1, 1, 1));
    const std::vector<uint64_t> before = map.getColumns();
    // A consistent file of a terabyte of words, sparse on disk: reading it
    // whole would exhaust the memory long before the map refused it.
    const uint64_t count = uint64_t{1} << 37;
    const std::string path = folder.write("explored.bin", words({count}));
    std::error_code error;
    std::filesystem::resize_file(path, 8 + 8 * count, error);
    if (error) GTEST_SKIP() << "no sparse file of a terabyte here: " << error.message();
    HexExploredMapLoader(&map).loadFromDisk(path);
    EXPECT_EQ(map.getColumns(), before);
}
