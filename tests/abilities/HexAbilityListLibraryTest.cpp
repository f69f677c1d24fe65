/*
 * Checks how ability lists are filled, numbered and looked up, first by hand on the shared
 * instance, then from text files in a temporary folder, and last from the data folder of the
 * source tree. The loading tests prepare an ability library first, because a list names abilities
 * and the list library resolves those names through the library it was given. Problems met while
 * loading go to standard output, so each load runs inside a stdout capture whose text is then
 * compared.
 */
#include "abilities/HexAbilityListLibrary.h"
#include "SkippedEntryLines.h"

#include "../TemporaryFolder.h"
#include "TestPaths.h"
#include "abilities/HexAbilityLibrary.h"
#include "graphics/HexVisualEffectLibrary.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <string>

namespace {

TEST(HexAbilityListLibraryTest, ListsAreFoundByNameAndUnknownOnesAreEmpty) {
    // This instance is shared with other code in the process, so ids are checked relative to the
    // first one handed out here, not as fixed numbers.
    HexAbilityListLibrary* lists = HexAbilityListLibrary::getInstance();
    EXPECT_EQ(lists->getAbilityListId("list_test_never_defined"), 0u);
    EXPECT_TRUE(lists->getAbilityList(0).empty());
    EXPECT_TRUE(lists->getAbilityList(987654).empty());

    const uint64_t first = lists->addAbilityList("list_test_healing", {3, 5});
    ASSERT_NE(first, 0u);
    EXPECT_EQ(lists->getAbilityListId("list_test_healing"), first);
    EXPECT_EQ(lists->getAbilityList(first), (std::set<uint64_t>{3, 5}));

    // A second list of the same name is refused and takes no id.
    EXPECT_EQ(lists->addAbilityList("list_test_healing", {7}), 0u);
    EXPECT_EQ(lists->getAbilityList(first), (std::set<uint64_t>{3, 5}));
    // Had the refused call used up a number, this list would get first + 2.
    EXPECT_EQ(lists->addAbilityList("list_test_fire", {7}), first + 1);
}

} // namespace

namespace {

// An ability library defining heal types with the given names, one per block.
struct Abilities {
    explicit Abilities(std::initializer_list<const char*> names) {
        std::string text;
        for (const char* name : names) text += std::string(name) + "\n{\n    TYPE: HEAL\n}\n";
        folder.write("abilities.txt", text);
        // The file has to be written before this call, which takes the folder, not the file. Both
        // members already exist when the constructor body runs.
        library.loadAbilities(folder.path().string());
    }
    TemporaryFolder folder;
    HexAbilityLibrary library;
};

TEST(HexAbilityListLibraryTest, ListsLoadInOrderAndReportWhatTheyCannotUse) {
    Abilities abilities{"heal", "mend", "rest"};
    TemporaryFolder folder;
    // A name given alone and with a colour counts once; undefined names are reported.
    folder.write("a.txt", "healing\n{\n    heal\n    mend: 3\n    heal\n    prayer\n}\n"
                          "empty\n{\n}\n");
    folder.write("b.txt", "healing\n{\n    rest\n}\nresting\n{\n    rest\n}\n");
    // Names resolve against this local library alone, so only heal, mend and rest are known and
    // list ids start at 1.
    HexAbilityListLibrary lists(&abilities.library);
    testing::internal::CaptureStdout();
    lists.loadAbilityLists(folder.path().string());
    const std::string printed = testing::internal::GetCapturedStdout();
    // The temporary folder's path is not fixed, so the output is reduced to file names before
    // comparing. The expected text also fixes the order: a.txt is reported before b.txt.
    EXPECT_EQ(withFileNamesOnly(printed),
              skippedLine("HexAbilityListLibrary", "a.txt", "healing", "Error. Invalid ability name prayer") +
                  skippedLine("HexAbilityListLibrary", "b.txt", "healing", "Error. Duplicate ability list name healing."));

    const uint64_t heal = abilities.library.getAbilityId("heal");
    const uint64_t mend = abilities.library.getAbilityId("mend");
    const uint64_t rest = abilities.library.getAbilityId("rest");
    // a.txt writes healing before empty, yet empty gets 1 and healing 2, so ids here follow the
    // order of the names and not of the blocks. resting comes from the later file and gets 3.
    EXPECT_EQ(lists.getAbilityListId("empty"), 1u);
    EXPECT_EQ(lists.getAbilityListId("healing"), 2u);
    EXPECT_EQ(lists.getAbilityListId("resting"), 3u) << "the duplicate takes no id";
    // The unknown prayer costs the list only that entry, and rest from the refused block in b.txt
    // is not merged in.
    EXPECT_EQ(lists.getAbilityList(2), (std::set<uint64_t>{heal, mend}));
    EXPECT_TRUE(lists.getAbilityList(1).empty());
    EXPECT_EQ(lists.getAbilityList(3), (std::set<uint64_t>{rest}));
    EXPECT_EQ(lists.getAbilityListName(3), "resting");
    EXPECT_EQ(lists.getAbilityListName(9), "UNKNOWN_NAME");
    EXPECT_EQ(lists.getAbilityListId("nothing"), 0u);
}

TEST(HexAbilityListLibraryTest, ShippedListsNameShippedAbilities) {
    // Abilities name visual effects, loaded before them as at start-up.
    std::string executable = std::string(QUILLMARSH_SOURCE_DIR) + "/bin/quillmarsh";
    // argv needs a writable char pointer, hence a named, non-const string that lives through the
    // call.
    char* argv[] = {executable.data()};
    HexVisualEffectLibrary::getInstance()->initialize(1, argv);
    HexAbilityLibrary abilities;
    abilities.loadAbilities(std::string(QUILLMARSH_SOURCE_DIR) + "/data/abilities");
    HexAbilityListLibrary lists(&abilities);
    testing::internal::CaptureStdout();
    lists.loadAbilityLists(std::string(QUILLMARSH_SOURCE_DIR) + "/data/ability_lists");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "every listed ability is defined";
    const uint64_t healing = lists.getAbilityListId("healing");
    // Stops here if the name is unknown, since id 0 would only yield an empty list below.
    ASSERT_NE(healing, 0u);
    EXPECT_EQ(lists.getAbilityList(healing).count(abilities.getAbilityId("minor_heal")), 1u);
}

} // namespace
