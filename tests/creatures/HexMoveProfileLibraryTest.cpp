/*
 * Checks how movement profiles, which map tiles to speeds, are read from text blocks, and what is
 * reported for blocks that cannot be used. A test writes files into a temporary folder, loads that
 * folder into a fresh library and compares both the printed text and the resulting ids and speeds.
 * The tiles have to be loaded first, since profiles name them.
 */
#include "TestPaths.h"
#include "creatures/HexMoveProfileLibrary.h"

#include "FlatWorldFixture.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

namespace {

class HexMoveProfileLibraryTest : public ::testing::Test {
protected:
    void SetUp() override { flat_world::loadShippedTiles(); }

    // Loads the folder into a fresh library and returns what it printed.
    std::string load() {
        // Errors are printed and not thrown, so the captured text is the only trace of a rejected
        // block; an empty string means that all were accepted.
        testing::internal::CaptureStdout();
        library.loadFolder(folder.path().string());
        return testing::internal::GetCapturedStdout();
    }

    TemporaryFolder folder;
    HexMoveProfileLibrary library;
};

uint64_t tile(const std::string& name) { return flat_world::tileId(name); }

TEST_F(HexMoveProfileLibraryTest, IdsFollowBlockNamesAndSpeedsReplaceEarlierLines) {
    // The swimmer comes first in the file, but ids go by name from 1 on, so the crawler gets 1.
    // Its second grass line overrides the first: 80, not 50.
    folder.write("a.txt", "swimmer\n{\n    water: 200\n    stone: 50\n}\ncrawler\n{\n    grass: 50\n    grass: 80\n}\n");
    EXPECT_EQ(load(), "");
    EXPECT_EQ(library.getMoveProfileId("crawler"), 1u);
    EXPECT_EQ(library.getMoveProfileId("swimmer"), 2u);
    EXPECT_EQ(library.getMoveProfile(2), (HexMoveProfileLibrary::MoveProfile{{tile("water"), 200}, {tile("stone"), 50}}));
    EXPECT_EQ(library.getMoveProfile(1).at(tile("grass")), 80);
    EXPECT_EQ(library.getMoveProfileName(2), "swimmer");
    EXPECT_TRUE(library.getMoveProfile(0).empty());
    EXPECT_TRUE(library.getMoveProfile(99).empty());
    EXPECT_EQ(library.getMoveProfileName(0), "invalid");
    EXPECT_EQ(library.getMoveProfileId("nobody"), 0u);
}

TEST_F(HexMoveProfileLibraryTest, BadBlocksAreReportedAndUseNoId) {
    // Each block has one peculiarity, and the leading letters fix the order of the messages. The
    // first block is accepted, because the number is read up to the first character that is no
    // digit: "150 fast" gives 150.
    folder.write("a.txt", "a_trailing\n{\n    water: 150 fast\n}\n"
                          "b_word\n{\n    water: fast\n}\n"
                          "c_unknown\n{\n    lava: 10\n}\n"
                          "d_zero\n{\n    water: 0\n}\n"
                          "e_negative\n{\n    water: -20\n}\n"
                          "f_huge\n{\n    water: 99999999999\n}\n"
                          "g_empty\n{\n}\n");
    // Repeats a name that a.txt has already used. The first definition stays, so water keeps 150
    // and does not become 1.
    folder.write("b.txt", "a_trailing\n{\n    water: 1\n}\n");
    const auto line = [&](const std::string& entry, const std::string& reason) {
        return "Error. Failed to parse move_profile " + entry + ". " + reason + " [HexMoveProfileLibrary, entry " +
               entry + " of " + folder.file("a.txt") + "]\n";
    };
    const std::string stoi = "stoi: a value is not a number, or out of range.";
    EXPECT_EQ(load(), line("b_word", stoi) + line("c_unknown", "Error. Unknown tile lava.") +
                          line("d_zero", "Error. Speed 0 of tile water is not above 0.") +
                          line("e_negative", "Error. Speed -20 of tile water is not above 0.") + line("f_huge", stoi) +
                          "Error. Duplicate move_profile name a_trailing. [HexMoveProfileLibrary, entry a_trailing of " +
                          folder.file("b.txt") + "]\n");
    EXPECT_EQ(library.getMoveProfile(1).at(tile("water")), 150);
    EXPECT_EQ(library.getMoveProfileId("c_unknown"), 0u);
    // Five blocks between a_trailing and g_empty fail, yet the ids run on from 1 to 2 without a
    // gap.
    EXPECT_EQ(library.getMoveProfileId("g_empty"), 2u) << "failed blocks use no id";
    EXPECT_TRUE(library.getMoveProfile(2).empty());
}

TEST_F(HexMoveProfileLibraryTest, ShippedProfilesLoadCleanly) {
    HexMoveProfileLibrary shipped;
    testing::internal::CaptureStdout();
    shipped.loadFolder(std::string(QUILLMARSH_SOURCE_DIR) + "/data/move_profiles");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_NE(shipped.getMoveProfileId("swimmer"), 0u);
}

} // namespace
