#include "TestPaths.h"
#include "HexStringListLibrary.h"

#include "HexStringLibrary.h"
#include "TemporaryFolder.h"
#include "creatures/HexCreatureMasterManager.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

uint64_t idOf(const std::string& word) {
    return HexStringLibrary::getInstance()->getId(word);
}

}  // namespace

TEST(HexStringListLibraryTest, ListIdsFollowFileAndBlockOrder) {
    TemporaryFolder folder;
    folder.write("b.txt", "FROM_B\n{\n    only\n}\n");
    folder.write("a.txt", "ZEBRA\n{\n    stripes\n}\nAPE\n{\n    banana\n}\n");
    folder.write("c.txt", "APE\n{\n    again\n}\nNEW\n{\n    fresh\n}\n");
    folder.write("stray", "just words without any block braces");

    HexStringListLibrary library;
    testing::internal::CaptureStdout();
    library.loadStringLists(folder.path().string());
    std::string output = testing::internal::GetCapturedStdout();

    EXPECT_EQ(library.getStringListId("APE"), 1u);
    EXPECT_EQ(library.getStringListId("ZEBRA"), 2u);
    EXPECT_EQ(library.getStringListId("FROM_B"), 3u);
    EXPECT_EQ(library.getStringListId("NEW"), 4u);  // no gap after the duplicate
    EXPECT_EQ(output, "Error. Duplicate string list name APE. [HexStringListLibrary, entry APE of " +
                          folder.file("c.txt") + "]\n");
    EXPECT_EQ(library.getStringOrderedList(1), (std::vector<uint64_t>{idOf("banana")}));
}

TEST(HexStringListLibraryTest, WordsAreKeysAndRepeatsStayInTheOrderedList) {
    TemporaryFolder folder;
    std::string path = folder.write("lists.txt", "WORDS\n{\n    x\n    y\n    x\n}\nWITH_VALUE\n{\n    y: ignored\n}\n");
    HexStringListLibrary library;
    testing::internal::CaptureStdout();
    library.loadStringListFile(path);
    // A line is a word alone: "KEY: value" is no line of a list.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error. Failed to parse string list WITH_VALUE. Error. Unknown property y. [HexStringListLibrary, entry "
              "WITH_VALUE of " + path + "]\n");
    EXPECT_EQ(library.getStringListId("WITH_VALUE"), 0u);

    uint64_t list = library.getStringListId("WORDS");
    ASSERT_NE(list, 0u);
    EXPECT_EQ(library.getStringList(list), (std::set<uint64_t>{idOf("x"), idOf("y")}));
    EXPECT_EQ(library.getStringOrderedList(list), (std::vector<uint64_t>{idOf("x"), idOf("y"), idOf("x")}));
    EXPECT_EQ(idOf("ignored"), 0u);
}

TEST(HexStringListLibraryTest, MissingListsAreEmpty) {
    HexStringListLibrary library;
    EXPECT_EQ(library.getStringListId("NOPE"), 0u);
    EXPECT_TRUE(library.getStringList(0).empty());
    EXPECT_TRUE(library.getStringOrderedList(0).empty());
    EXPECT_TRUE(library.getStringList(12345).empty());

    TemporaryFolder folder;
    EXPECT_THROW(library.loadStringListFile(folder.file("missing.txt")), std::runtime_error);
}

TEST(HexStringListLibraryTest, ShippedListsLoadFromBesideTheProgram) {
    // The program runs from bin/ of the repository, so its lists are in data/string_lists.
    std::string program = std::string(QUILLMARSH_SOURCE_DIR) + "/bin/quillmarsh";
    char* argv[] = {program.data(), nullptr};
    HexStringListLibrary library;
    testing::internal::CaptureStdout();
    library.initialize(1, argv);
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output, "");  // the shipped lists are clean

    uint64_t names = library.getStringListId("human_names");
    ASSERT_NE(names, 0u);
    EXPECT_GE(library.getStringList(names).size(), 10u);

    size_t loaded = library.getStringOrderedList(names).size();
    library.initialize(1, argv);  // a second call loads nothing
    EXPECT_EQ(library.getStringOrderedList(names).size(), loaded);
}

// A city may name its citizens from any list, and a name is saved with its
// creature: a word that a save would refuse as a name is left out of its
// list with one line naming the file and the list, the other words kept.
// Before, such words were given to citizens and the world did not load again.
TEST(HexStringListLibraryTest, WordsThatNoCreatureMayBeNamedAreLeftOutWithALineEach) {
    struct Case {
        std::string word;
        std::string shown; // as the line gives it
    };
    const std::vector<Case> refused = {
        {"Al/paca", "\"Al/paca\""},
        {"back\\slash", "\"back\\x5cslash\""},
        {"bell\x07", "\"bell\\x07\""},
        {"..", "\"..\""},
        {std::string(65, 'n'), "\"" + std::string(40, 'n') + "...\""},
    };
    std::string text = "NAMES\n{\n    Alma\n";
    for (const Case& c : refused) text += "    " + c.word + "\n";
    text += "    Bo..b\n}\n";
    TemporaryFolder folder;
    const std::string path = folder.write("names.txt", text);
    HexStringListLibrary library;
    testing::internal::CaptureStdout();
    library.loadStringListFile(path);
    const std::string output = testing::internal::GetCapturedStdout();

    const uint64_t list = library.getStringListId("NAMES");
    ASSERT_NE(list, 0u) << output;
    EXPECT_EQ(library.getStringOrderedList(list), (std::vector<uint64_t>{idOf("Alma"), idOf("Bo..b")}));
    std::string expected;
    for (const Case& c : refused) {
        expected += "Error. Invalid name " + c.shown + ": " + HexCreatureMasterManager::describeNameRule() +
                    "; it is left out of the list. [HexStringListLibrary, entry NAMES of " + path + "]\n";
    }
    EXPECT_EQ(output, expected);
}
