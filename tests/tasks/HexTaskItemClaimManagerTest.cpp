/*
 * Checks the table that reserves an item for one claim id within a city, so that two tasks of a
 * city do not go for the same item. Tests claim items directly and then let the erasure of a task
 * or the deletion of an item end the claims through events. An ended claim stays listed with the
 * value 0, while a deleted item loses its entry altogether.
 */
#include "TaskWorldFixture.h"

#include <gtest/gtest.h>

namespace {

using task_world::TaskWorldTest;

constexpr uint64_t ITEM = 5;
constexpr uint64_t CITY = 1;
constexpr uint64_t OTHER_CITY = 2;

class HexTaskItemClaimManagerTest : public TaskWorldTest {
protected:
    // Posts the erasure event alone, without a task behind it, so plain numbers such as 9 can
    // serve as claim ids. The drain delivers it before the caller looks at the claims.
    static void erase(uint64_t taskId) {
        EventHandler::addEvent(HexEvent::makeTaskErasedEvent(taskId));
        drain();
    }
};

TEST_F(HexTaskItemClaimManagerTest, ATaskOfNoCityAlwaysClaimsAndRecordsNothing) {
    EXPECT_TRUE(claims->claimItem(ITEM, 0, 9));
    // Two different ids both succeed on the same item, since city 0 has no claims that could
    // conflict.
    EXPECT_TRUE(claims->claimItem(ITEM, 0, 10));
    EXPECT_EQ(claims->getItemClaim(ITEM, 0), 0u);
    EXPECT_TRUE(claims->getAllClaims().empty());
}

TEST_F(HexTaskItemClaimManagerTest, OneClaimIdHoldsAnItemPerCity) {
    EXPECT_TRUE(claims->claimItem(ITEM, CITY, 9));
    // Claiming again with the id that already holds the item succeeds, so a task may repeat its
    // claim.
    EXPECT_TRUE(claims->claimItem(ITEM, CITY, 9));
    EXPECT_FALSE(claims->claimItem(ITEM, CITY, 10));
    EXPECT_EQ(claims->getItemClaim(ITEM, CITY), 9u);
    EXPECT_TRUE(claims->claimItem(ITEM, OTHER_CITY, 10));
    EXPECT_EQ(claims->getItemClaim(ITEM, OTHER_CITY), 10u);
    EXPECT_EQ(claims->getItemClaim(ITEM + 1, CITY), 0u);
    EXPECT_EQ(claims->getItemClaim(ITEM, 77), 0u);
    // Claim id 0 claims nothing: it "succeeds" on a free item and fails on a held one.
    EXPECT_TRUE(claims->claimItem(ITEM + 1, CITY, 0));
    EXPECT_FALSE(claims->claimItem(ITEM, CITY, 0));
}

TEST_F(HexTaskItemClaimManagerTest, TheErasureOfTheClaimingTaskEndsTheClaimAndLeavesItListed) {
    ASSERT_TRUE(claims->claimItem(ITEM, CITY, 9));
    ASSERT_TRUE(claims->claimItem(ITEM, OTHER_CITY, 10));
    // Task 8 holds no claim, so its erasure must leave the claim of 9 alone.
    erase(8);
    EXPECT_EQ(claims->getItemClaim(ITEM, CITY), 9u);
    erase(9);
    EXPECT_EQ(claims->getItemClaim(ITEM, CITY), 0u);
    EXPECT_EQ(claims->getItemClaim(ITEM, OTHER_CITY), 10u);
    ASSERT_TRUE(claims->getAllClaims().at(CITY).contains(ITEM));
    // The entry is kept with claim id 0, which counts as free: the next claim by 10 succeeds.
    EXPECT_EQ(claims->getAllClaims().at(CITY).at(ITEM), 0u);
    EXPECT_TRUE(claims->claimItem(ITEM, CITY, 10));
    EXPECT_EQ(claims->getItemClaim(ITEM, CITY), 10u);
    // The watch of claim 9 ended with it: a second erasure does nothing.
    erase(9);
    EXPECT_EQ(claims->getItemClaim(ITEM, CITY), 10u);
}

TEST_F(HexTaskItemClaimManagerTest, OnlyTheHoldingClaimIdClearsAClaim) {
    ASSERT_TRUE(claims->claimItem(ITEM, CITY, 9));
    claims->clearItemClaim(ITEM, CITY, 10);
    EXPECT_EQ(claims->getItemClaim(ITEM, CITY), 9u);
    claims->clearItemClaim(ITEM, CITY, 9);
    EXPECT_EQ(claims->getItemClaim(ITEM, CITY), 0u);
    // Claim 10 now holds it; the erasure of task 9 no longer reaches it.
    ASSERT_TRUE(claims->claimItem(ITEM, CITY, 10));
    erase(9);
    EXPECT_EQ(claims->getItemClaim(ITEM, CITY), 10u);
}

TEST_F(HexTaskItemClaimManagerTest, ADeletedItemLeavesEveryCity) {
    ASSERT_TRUE(claims->claimItem(ITEM, CITY, 9));
    ASSERT_TRUE(claims->claimItem(ITEM, OTHER_CITY, 10));
    // Claim id 9 now holds two items in one city, which shows that deleting one of them leaves the
    // other claim in force.
    ASSERT_TRUE(claims->claimItem(ITEM + 1, CITY, 9));
    EventHandler::addEvent(HexEvent::makeItemDeletedEvent(ITEM));
    drain();
    EXPECT_FALSE(claims->getAllClaims().at(CITY).contains(ITEM));
    EXPECT_FALSE(claims->getAllClaims().at(OTHER_CITY).contains(ITEM));
    EXPECT_EQ(claims->getItemClaim(ITEM + 1, CITY), 9u);
    // The erasure of 9 must free its remaining item without listing the deleted one again as a 0
    // entry.
    erase(9);
    EXPECT_FALSE(claims->getAllClaims().at(CITY).contains(ITEM));
    EXPECT_EQ(claims->getItemClaim(ITEM + 1, CITY), 0u);
}

} // namespace
