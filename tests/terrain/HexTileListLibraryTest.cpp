/*
 * Loads named lists of tile types from text files and checks the ids, the members and the reported
 * errors. Tile names in a list are resolved through the shared HexTileLibrary, so the fixture
 * loads the shipped tiles before a test writes or reads lists. Lists have their own ids, counted
 * from 1, with 0 for an unknown name. Bad entries are printed and skipped, while a folder or file
 * that cannot be read throws.
 */
#include "TestPaths.h"
#include "../TemporaryFolder.h"
#include "TerrainTestSupport.h"
#include "terrain/HexTileLibrary.h"
#include "terrain/HexTileListLibrary.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

class HexTileListLibraryTest : public testing::Test {
protected:
    void SetUp() override {
        loadShippedTileTypes();
        HexTileLibrary* tiles = HexTileLibrary::getInstance();
        stoneWall = tiles->getTileId("stone_wall");
        dirt = tiles->getTileId("dirt");
        // An id of 0 means that the name is unknown. Stopping here keeps a missing shipped tile
        // from showing up later as a puzzling difference between sets.
        ASSERT_NE(stoneWall, 0u);
        ASSERT_NE(dirt, 0u);
    }

    // Loads the folder into a fresh library and returns what it printed.
    std::string load() {
        testing::internal::CaptureStdout();
        library.loadFolder(folder.path().string());
        return testing::internal::GetCapturedStdout();
    }

    TemporaryFolder folder;
    HexTileListLibrary library;
    uint64_t stoneWall = 0;
    uint64_t dirt = 0;
};

TEST_F(HexTileListLibraryTest, ListsHoldEachNamedTypeOnce) {
    // stone_wall is listed twice but held once, as the list is a set. The value after dirt has no
    // effect on membership, and a block without lines still defines a list.
    folder.write("lists.txt",
                 "walls\n{\n    stone_wall\n    dirt: 1\n    stone_wall\n}\n"
                 "empty\n{\n}\n");
    EXPECT_EQ(load(), "");
    // Blocks are defined in name order: "empty" before "walls".
    EXPECT_EQ(library.getTileListId("empty"), 1u);
    EXPECT_EQ(library.getTileListId("walls"), 2u);
    EXPECT_EQ(library.getTileList(2), (std::set<uint64_t>{stoneWall, dirt}));
    EXPECT_TRUE(library.getTileList(1).empty());
    EXPECT_EQ(library.getTileListName(2), "walls");
}

TEST_F(HexTileListLibraryTest, UnknownTileNamesAreReportedAndLeftOut) {
    folder.write("lists.txt",
                 "mixed\n{\n    no_such_tile\n    dirt\n}\n"
                 "unknown\n{\n    nothing_here\n}\n");
    EXPECT_EQ(load(), "Error. Invalid tile name no_such_tile [HexTileListLibrary, entry mixed of " +
                          folder.file("lists.txt") + "]\nError. Invalid tile name nothing_here [HexTileListLibrary, "
                          "entry unknown of " + folder.file("lists.txt") + "]\n");
    EXPECT_EQ(library.getTileList(library.getTileListId("mixed")), (std::set<uint64_t>{dirt}));
    // A list whose names are all unknown is still defined and keeps its id. This sets it apart
    // from a list name that does not exist, which gives 0.
    uint64_t unknown = library.getTileListId("unknown");
    EXPECT_NE(unknown, 0u);
    EXPECT_TRUE(library.getTileList(unknown).empty());
}

TEST_F(HexTileListLibraryTest, TheFileThatSortsFirstKeepsADuplicateName) {
    // b.txt is written first on purpose: a.txt must win through its sorted name and not through
    // the order in which the files were created.
    folder.write("b.txt", "walls\n{\n    dirt\n}\nlater\n{\n    dirt\n}\n");
    folder.write("a.txt", "walls\n{\n    stone_wall\n}\n");
    const std::string out = load();
    EXPECT_EQ(out, "Error. Duplicate tile list name walls. [HexTileListLibrary, entry walls of " + folder.file("b.txt") +
                       "]\n");
    EXPECT_EQ(library.getTileListId("walls"), 1u);
    EXPECT_EQ(library.getTileList(1), (std::set<uint64_t>{stoneWall}));
    // The skipped block used no id.
    EXPECT_EQ(library.getTileListId("later"), 2u);
}

TEST_F(HexTileListLibraryTest, LookUpsOfUnknownNamesAndIds) {
    // Nothing is loaded here, so 0 and 99 are both undefined. Look-ups answer with an empty set or
    // a placeholder name and do not throw.
    EXPECT_EQ(library.getTileListId("nothing"), 0u);
    EXPECT_TRUE(library.getTileList(0).empty());
    EXPECT_TRUE(library.getTileList(99).empty());
    EXPECT_EQ(library.getTileListName(0), "UNKNOWN_NAME");
    EXPECT_EQ(library.getTileListName(99), "UNKNOWN_NAME");
}

TEST_F(HexTileListLibraryTest, MissingFolderAndUnreadableFileRaise) {
    // file() only forms a path inside the scratch folder, and nothing has been written there.
    EXPECT_THROW(library.loadFolder(folder.file("absent")), std::exception);
    HexTileListLibrary other;
    // Only std::runtime_error is caught, so an exception of an unrelated type also fails the test.
    try {
        other.loadFile(folder.file("absent.txt"));
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "Error. Could not open file " + folder.file("absent.txt") + ".");
    }
}

TEST_F(HexTileListLibraryTest, ShippedListsLoadWithoutErrors) {
    HexTileListLibrary shipped;
    testing::internal::CaptureStdout();
    shipped.loadFolder(std::string(QUILLMARSH_SOURCE_DIR) + "/data/tile_lists");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // count() gives 1 or 0 for a set, which EXPECT_TRUE reads as a yes or no. If walls were
    // missing, its id would be 0 and the empty list would fail the check.
    EXPECT_TRUE(shipped.getTileList(shipped.getTileListId("walls")).count(stoneWall));
}

} // namespace
