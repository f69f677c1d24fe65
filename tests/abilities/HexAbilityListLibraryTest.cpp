#include "abilities/HexAbilityListLibrary.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(HexAbilityListLibraryTest, ListsAreFoundByNameAndUnknownOnesAreEmpty) {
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
    EXPECT_EQ(lists->addAbilityList("list_test_fire", {7}), first + 1);
}

} // namespace
