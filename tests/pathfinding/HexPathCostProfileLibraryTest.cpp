/*
 * Checks how the text of a path cost becomes an integer, and how named profiles read from text
 * files get their ids and per-tile tables. Two fixture tests write profiles into a temporary
 * folder, load them with stdout captured, then go from name to id to table. The captured text
 * counts as a result, since a bad entry is printed and skipped instead of stopping the load. The
 * last test covers a missing folder and the shipped profiles.
 */
#include "pathfinding/HexPathCostProfileLibrary.h"

#include "FlatWorldFixture.h"
#include "TemporaryFolder.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

class HexPathCostProfileLibraryTest : public ::testing::Test {
protected:
    // Profiles refer to tiles by name and fail on an unknown one, so the tiles must be loaded
    // before any profile.
    void SetUp() override { flat_world::loadShippedTiles(); }

    // A load that throws would leave the capture open, so one expected to throw has to call the
    // library directly.
    std::string load() {
        testing::internal::CaptureStdout();
        library.loadPathCostProfiles(folder.path().string());
        return testing::internal::GetCapturedStdout();
    }

    TemporaryFolder folder;
    HexPathCostProfileLibrary library;
};

uint64_t tile(const std::string& name) { return flat_world::tileId(name); }

// What readPathCost makes of a value: the cost, or the text of the error raised.
std::string readText(const std::string& value) {
    try {
        return std::to_string(HexPathCostProfileLibrary::readPathCost(value));
    } catch (const std::exception& error) {
        // Failures raised by std::stof itself show up as the bare text stof; the library's own
        // refusals carry a full sentence.
        return error.what();
    }
}

TEST(HexPathCostProfileReadTest, ValuesAreHundredthsOfStepsOrNever) {
    const std::string invalid = ", expected a non negative number of steps or never.";
    // The number is multiplied by 100 and rounded: 0.004 gives 0.4 and so 0. For 2x the 2 parses
    // but a character is left over, and 30000000 would become 3000000000, above the 2147483647 an
    // int32_t holds.
    const std::pair<std::string, std::string> cases[] = {
        {"never", "-1"},
        {"0", "0"},
        {"1.5", "150"},
        {"2.0", "200"},
        {"0.004", "0"},
        {"0.005", "1"}, // halves round away from zero
        {"3", "300"},
        {"Never", "stof"},
        {"", "stof"},
        {"steps", "stof"},
        {"1e40", "stof"},
        {"2x", "Error. Invalid path cost 2x" + invalid},
        {"-1", "Error. Invalid path cost -1" + invalid},
        {"inf", "Error. Invalid path cost inf" + invalid},
        {"nan", "Error. Invalid path cost nan" + invalid},
        {"30000000", "Error. Invalid path cost 30000000" + invalid}, // a hundredfold beyond 32 bits
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(readText(value), expected) << "value '" << value << "'";
    }
}

TEST_F(HexPathCostProfileLibraryTest, ProfilesGetIdsInLoadOrderAndLaterLinesWin) {
    // Within one file ids follow the names, not the lines: empty takes 1 though wader is written
    // first. Files stay apart, so climber from b.txt gets 3 although it sorts before both.
    folder.write("a.txt", "wader\n{\n    water: 1.5\n    water: never\n    stone: 2\n}\n"
                          "empty\n{\n}\n");
    folder.write("b.txt", "climber\n{\n    grass: 0.25\n}\n");
    EXPECT_EQ(load(), "");
    EXPECT_EQ(library.getPathCostProfileId("empty"), 1u);
    EXPECT_EQ(library.getPathCostProfileId("wader"), 2u);
    EXPECT_EQ(library.getPathCostProfileId("climber"), 3u);
    const auto& wader = library.getPathCostProfile(2);
    EXPECT_EQ(wader[tile("water")], -1);
    EXPECT_EQ(wader[tile("stone")], 200);
    EXPECT_EQ(wader[tile("grass")], 0);
    EXPECT_EQ(library.getPathCostProfile(3)[tile("grass")], 25);
    EXPECT_EQ(library.getPathCostProfileName(3), "climber");
    // Id 0 and ids past the last profile read as an all-zero table instead of failing.
    for (uint64_t missing : {0u, 4u, 99u}) {
        const auto& table = library.getPathCostProfile(missing);
        EXPECT_TRUE(std::all_of(table.begin(), table.end(), [](int32_t v) { return v == 0; })) << missing;
    }
    EXPECT_EQ(library.getPathCostProfileName(0), "none");
    EXPECT_EQ(library.getPathCostProfileId("nobody"), 0u);
}

TEST_F(HexPathCostProfileLibraryTest, BadProfilesAndDuplicatesAreReportedAndTakeNoId) {
    // The water line of b_unknown is good, yet the unknown tile after it drops the whole profile.
    folder.write("a.txt", "a_first\n{\n    water: 1\n}\n"
                          "b_unknown\n{\n    water: 1\n    lava: 2\n}\n"
                          "c_word\n{\n    water: Never\n}\n"
                          "d_negative\n{\n    water: -1\n}\n"
                          "e_after\n{\n    dirt: 1\n}\n");
    folder.write("b.txt", "a_first\n{\n    water: 5\n}\n");
    const auto line = [&](const std::string& entry, const std::string& reason) {
        return "Error. Failed to parse path_cost_profile " + entry + ". " + reason +
               " [HexPathCostProfileLibrary, entry " + entry + " of " + folder.file("a.txt") + "]\n";
    };
    EXPECT_EQ(load(), line("b_unknown", "Error. Unknown tile lava.") +
                          line("c_word", "stof: a value is not a number, or out of range.") +
                          line("d_negative", "Error. Invalid path cost -1, expected a non negative number of steps "
                                             "or never.") +
                          "Error. Duplicate path_cost_profile name a_first. [HexPathCostProfileLibrary, entry a_first "
                          "of " + folder.file("b.txt") + "]\n");
    EXPECT_EQ(library.getPathCostProfileId("a_first"), 1u);
    EXPECT_EQ(library.getPathCostProfile(1)[tile("water")], 100) << "the first definition stays";
    EXPECT_EQ(library.getPathCostProfileId("b_unknown"), 0u);
    EXPECT_EQ(library.getPathCostProfileId("e_after"), 2u) << "failed profiles use no id";

    // Ids 1 and 2 are taken, so the new profile gets 3; a return of 0 means the definition was
    // refused.
    testing::internal::CaptureStdout();
    EXPECT_EQ(library.definePathCostProfile("e_after", {}), 0u);
    EXPECT_EQ(library.definePathCostProfile("f_new", {{"water", "2"}}), 3u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error. Duplicate path_cost_profile name e_after. [HexPathCostProfileLibrary, entry e_after of <program>]\n");
}

TEST_F(HexPathCostProfileLibraryTest, MissingFolderRaisesAndInitializeLoadsOnce) {
    EXPECT_THROW(library.loadPathCostProfiles(folder.file("absent")), std::exception);

    std::string executable = std::string(QUILLMARSH_SOURCE_DIR) + "/bin/quillmarsh";
    char* argv[] = {executable.data()};
    // The capture spans both calls: loading the same profiles twice would report duplicate names,
    // so empty output also shows that the second call did nothing.
    testing::internal::CaptureStdout();
    library.initialize(1, argv);
    const auto loaded = library.getPathCostProfileId("grazer");
    library.initialize(1, argv);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the shipped profiles load cleanly";
    EXPECT_NE(loaded, 0u);
    EXPECT_EQ(library.getPathCostProfileId("grazer"), loaded);
    EXPECT_EQ(library.getPathCostProfileId("villager"), 4u) << "a second initialize loads nothing more";
    EXPECT_EQ(library.getPathCostProfile(library.getPathCostProfileId("grazer"))[tile("water")], -1);
}

} // namespace
