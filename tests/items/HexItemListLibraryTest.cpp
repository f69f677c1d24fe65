/*
 * Checks how named lists of item types are loaded, numbered and looked up. A list is kept in two
 * forms, a set for membership and a vector that preserves order and repeats, and item names are
 * resolved through the HexItemLibrary given to the constructor. The items must therefore be
 * defined before the lists are loaded. Bad names and repeated lists are printed, and loading goes
 * on.
 */
#include "TestPaths.h"
#include "items/HexItemListLibrary.h"

#include "abilities/HexAbilityLibrary.h"
#include "graphics/HexVisualEffectLibrary.h"

#include "TemporaryFolder.h"
#include "items/HexItemLibrary.h"

#include <gtest/gtest.h>

namespace {

// Item types sword 1, axe 2, bow 3.
class HexItemListLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        items.defineItem("sword", {});
        items.defineItem("axe", {});
        items.defineItem("bow", {});
    }
    std::string load(const std::vector<std::pair<std::string, std::string>>& files) {
        TemporaryFolder folder;
        for (const auto& [name, text] : files) folder.write(name, text);
        testing::internal::CaptureStdout();
        lists.loadItemLists(folder.path().string());
        return testing::internal::GetCapturedStdout();
    }

    HexItemLibrary items;
    // Declared after items because it is built with a pointer to that member, and members are
    // constructed in declaration order.
    HexItemListLibrary lists{&items};
};

} // namespace

TEST_F(HexItemListLibraryTest, ListsKeepTheirOrderAndRepeatsBesideTheSet) {
    const std::string out = load({{"a.txt", "weapons\n{\n    sword\n    axe\n    sword: 5\n}\n"
                                            "junk\n{\n    spoon\n}\n"},
                                  {"b.txt", "weapons\n{\n    bow\n}\nranged\n{\n    bow\n}\n"}});
    EXPECT_EQ(out.rfind("Error. Invalid item name spoon [HexItemListLibrary, entry junk of ", 0), 0u) << out;
    // The repeated weapons block in b.txt is refused as a whole: its bow does not join the list
    // from a.txt, as the contents of list 2 show below.
    EXPECT_NE(out.find("/a.txt]\nError. Duplicate item list name weapons. [HexItemListLibrary, entry weapons of "),
              std::string::npos)
        << out;
    EXPECT_TRUE(out.ends_with("/b.txt]\n")) << out;
    // Blocks load by name within a file: junk 1, weapons 2; then ranged 3.
    EXPECT_EQ(lists.getItemListId("junk"), 1u);
    EXPECT_EQ(lists.getItemListId("weapons"), 2u);
    EXPECT_EQ(lists.getItemListId("ranged"), 3u);
    // Sword, axe, sword becomes the set 1, 2, while the ordered form keeps 1, 2, 1.
    EXPECT_EQ(lists.getItemList(2), (std::set<uint64_t>{1, 2}));
    EXPECT_EQ(lists.getItemOrderedList(2), (std::vector<uint64_t>{1, 2, 1})) << "the value after a colon is ignored";
    EXPECT_TRUE(lists.getItemList(1).empty()) << "a list of unknown names still loads, empty";
    EXPECT_EQ(lists.getItemListName(3), "ranged");

    // Run-time lists continue the numbering and have no name.
    EXPECT_EQ(lists.addItemList({3, 3, 1}), 4u);
    EXPECT_EQ(lists.getItemListName(4), "UNKNOWN_NAME");
    EXPECT_EQ(lists.getItemOrderedList(4), (std::vector<uint64_t>{3, 3, 1}));
    EXPECT_EQ(lists.getItemList(4), (std::set<uint64_t>{1, 3}));

    EXPECT_TRUE(lists.getItemList(0).empty());
    EXPECT_TRUE(lists.getItemOrderedList(99).empty());
    EXPECT_EQ(lists.getItemListName(99), "UNKNOWN_NAME");
    EXPECT_EQ(lists.getItemListId("nothing"), 0u);
    // Defining a known list again returns its existing id.
    EXPECT_EQ(lists.defineItemList("weapons", {{"axe", ""}}), 2u);
}

TEST(HexItemListLibraryShippedTest, TheShippedListsNameOnlyShippedItems) {
    std::string executable = std::string(QUILLMARSH_SOURCE_DIR) + "/bin/quillmarsh";
    char* argv[] = {executable.data()};
    HexVisualEffectLibrary::getInstance()->initialize(1, argv); // named by the abilities
    HexAbilityLibrary::getInstance()->initialize(1, argv); // the abilities items carry
    HexItemLibrary items;
    // Items must be loaded before the lists that name them. The capture starts afterwards, so the
    // empty output below speaks for the lists alone.
    items.loadItems(std::string(QUILLMARSH_SOURCE_DIR) + "/data/items");
    HexItemListLibrary lists(&items);
    testing::internal::CaptureStdout();
    lists.loadItemLists(std::string(QUILLMARSH_SOURCE_DIR) + "/data/item_lists");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_NE(lists.getItemListId("herbivore_food"), 0u);
}
