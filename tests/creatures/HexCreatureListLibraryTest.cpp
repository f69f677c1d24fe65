/*
 * Checks how lists of creature names become sets of type ids and of sprite ids. The fixture loads
 * three small creature types into a HexCreatureLibrary; a test then writes list files into the
 * same folder, builds a HexCreatureListLibrary on those types and loads the files with
 * loadLists(). Names are turned into ids against the loaded types, so the creatures have to be
 * loaded before the lists. The last test does the same with the data of the source tree.
 */
#include "TestPaths.h"
#include "creatures/HexCreatureListLibrary.h"

#include "HexStringListLibrary.h"
#include "TemporaryFolder.h"
#include "creatures/HexCreatureLibrary.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Three creature types: ant 1, bee 2, cat 3 (the cat with sprite alternatives
// that name images no registry knows).
class HexCreatureListLibraryTest : public testing::Test {
protected:
    void SetUp() override {
        // The process-wide string lists outlive the test: load the list once.
        if (HexStringListLibrary::getInstance()->getStringListId("cat_looks_for_lists") == 0) {
            // Loaded before the creatures, so that the list name can be found when the cat entry
            // is read.
            folder.write("lists/alternatives.txt", "cat_looks_for_lists\n{\n    tabby.png\n    calico.png\n}\n");
            HexStringListLibrary::getInstance()->loadStringListFile(folder.file("lists/alternatives.txt"));
        }
        folder.write("creatures/c.txt",
                     "ant\n{\n}\nbee\n{\n}\ncat\n{\n    GRAPHICS_ALTERNATIVES: cat_looks_for_lists\n}\n");
        testing::internal::CaptureStdout();
        creatures.loadCreatures(folder.file("creatures"));
        testing::internal::GetCapturedStdout();
    }

    // Returns the printed errors with their real paths. Tests can compare these with
    // folder.file(), because the folder lives as long as the fixture.
    std::string loadLists(HexCreatureListLibrary& lists) {
        testing::internal::CaptureStdout();
        lists.loadCreatureLists(folder.file("creature_lists"));
        return testing::internal::GetCapturedStdout();
    }

    TemporaryFolder folder;
    HexCreatureLibrary creatures;
};

}  // namespace

// ant is named twice but is in the set once, and the 17 after bee has no effect. Both types
// contribute sprite 0, so the sprite set holds one element and is not empty.
TEST_F(HexCreatureListLibraryTest, ListsHoldTypeIdsOnceWithValuesIgnored) {
    folder.write("creature_lists/a.txt", "insects\n{\n    ant\n    bee: 17\n    ant\n}\n");
    HexCreatureListLibrary lists(creatures);
    EXPECT_EQ(loadLists(lists), "");
    uint64_t id = lists.getCreatureListId("insects");
    ASSERT_EQ(id, 1u);
    EXPECT_EQ(lists.getCreatureList(id), (std::set<uint64_t>{1, 2}));
    EXPECT_EQ(lists.getCreatureSpriteList(id), (std::set<uint64_t>{0}));  // neither has a sprite
}

// ghosts keeps id 1 although neither of its names is known: an empty list is still a list. The
// second pets is refused as a whole, so its ant is not merged into the first, and zoo gets id 3,
// not 4.
TEST_F(HexCreatureListLibraryTest, UnknownNamesAreSkippedAndDuplicatesUseNoId) {
    folder.write("creature_lists/a.txt", "ghosts\n{\n    wraith\n    ghoul\n}\npets\n{\n    cat\n    dragon\n}\n");
    folder.write("creature_lists/b.txt", "pets\n{\n    ant\n}\nzoo\n{\n    bee\n}\n");
    HexCreatureListLibrary lists(creatures);
    EXPECT_EQ(loadLists(lists),
              "Error. Invalid creature name wraith [HexCreatureListLibrary, entry ghosts of " +
                  folder.file("creature_lists/a.txt") + "]\n" +
                  "Error. Invalid creature name ghoul [HexCreatureListLibrary, entry ghosts of " +
                  folder.file("creature_lists/a.txt") + "]\n" +
                  "Error. Invalid creature name dragon [HexCreatureListLibrary, entry pets of " +
                  folder.file("creature_lists/a.txt") + "]\n" +
                  "Error. Duplicate creature list name pets. [HexCreatureListLibrary, entry pets of " +
                  folder.file("creature_lists/b.txt") + "]\n");
    EXPECT_EQ(lists.getCreatureListId("ghosts"), 1u);
    EXPECT_TRUE(lists.getCreatureList(1).empty());
    EXPECT_EQ(lists.getCreatureListId("pets"), 2u);
    EXPECT_EQ(lists.getCreatureList(2), (std::set<uint64_t>{3}));  // the first file's list
    EXPECT_EQ(lists.getCreatureListId("zoo"), 3u);
    // The cat's alternatives name no known image: they add sprite 0.
    EXPECT_EQ(lists.getCreatureSpriteList(2), (std::set<uint64_t>{0}));
}

// An unknown name gives id 0 and an id without a list gives an empty set, so the result of a
// failed lookup can be passed on without a check.
TEST_F(HexCreatureListLibraryTest, UnknownListsAreEmpty) {
    HexCreatureListLibrary lists(creatures);
    EXPECT_EQ(lists.getCreatureListId("nothing"), 0u);
    EXPECT_TRUE(lists.getCreatureList(0).empty());
    EXPECT_TRUE(lists.getCreatureSpriteList(42).empty());
}

// One capture spans both loads, so an error in the creature files or in the list files fails the
// test. The expected ids are looked up by name because they depend on the reading order.
TEST(HexCreatureListLibraryShippedTest, ShippedListsNameShippedCreatures) {
    HexCreatureLibrary creatures;
    testing::internal::CaptureStdout();
    creatures.loadCreatures(std::string(QUILLMARSH_SOURCE_DIR) + "/data/creatures");
    HexCreatureListLibrary lists(creatures);
    lists.loadCreatureLists(std::string(QUILLMARSH_SOURCE_DIR) + "/data/creature_lists");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(lists.getCreatureList(lists.getCreatureListId("animals")),
              (std::set<uint64_t>{creatures.getCreatureId("alpaca"), creatures.getCreatureId("mama_llama")}));
}
