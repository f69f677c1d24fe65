// The checks of references to objects that a later file of the same load
// makes: run when their order says so, worded as a check on the spot, kept
// apart between nested orders, and dropped outside any order.
#include "saving/DeferredReferenceChecks.h"

#include "SavingTestSupport.h"

#include <gtest/gtest.h>

namespace {

void requireItem(const std::string& file, uint64_t id, bool& exists) {
    DeferredReferenceChecks::require(file, "5000", "owner_item_id", std::to_string(id), "item", id,
                                     [&exists] { return exists; });
}

} // namespace

TEST(DeferredReferenceChecksTest, AReferenceIsCheckedWhenTheOrderRunsItsChecks) {
    bool there = false;
    DeferredReferenceChecks checks;
    requireItem("saves/w/containers.txt", 77, there);
    // The item arrives with a later file: by the time the checks run it is there.
    there = true;
    EXPECT_EQ(errorText([&] { checks.run(); }), "");

    there = false;
    requireItem("saves/w/containers.txt", 78, there);
    EXPECT_EQ(errorText([&] { checks.run(); }),
              "Error. saves/w/containers.txt: key \"owner_item_id\" of section \"5000\" holds \"78\": no item 78.");
    // A run forgets what it checked.
    EXPECT_EQ(errorText([&] { checks.run(); }), "");
}

TEST(DeferredReferenceChecksTest, NestedOrdersKeepTheirChecksApartAndNoOrderChecksNothing) {
    bool missing = false;
    // Outside any order a reader's reference is not checked later.
    requireItem("loose.txt", 1, missing);

    DeferredReferenceChecks outer;
    EXPECT_EQ(errorText([&] { outer.run(); }), "") << "the loose check went nowhere";
    requireItem("outer.txt", 2, missing);
    {
        // The world file loads the player's local files inside the world's order.
        DeferredReferenceChecks inner;
        bool there = true;
        requireItem("inner.txt", 3, there);
        EXPECT_EQ(errorText([&] { inner.run(); }), "");
    }
    EXPECT_EQ(errorText([&] { outer.run(); }),
              "Error. outer.txt: key \"owner_item_id\" of section \"5000\" holds \"2\": no item 2.");
}
