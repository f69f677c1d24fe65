#include "TestPaths.h"
#include "HexStringListLibrary.h"

#include "HexStringLibrary.h"
#include "TemporaryFolder.h"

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
