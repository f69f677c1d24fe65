/*
 * Checks the creator that turns items found by the crawler into jobs for using them up, either
 * directly or through an ability. Findings go in through processCrawlerItem and wait as candidates
 * until a pass, started by createTasks or by the creator's own timer, groups them into jobs. An
 * item in a job is claimed and counts as targeted until its use task ends, and only then can it be
 * recorded again. The tasks are not carried out here; the tests end them by hand to see what is
 * released.
 */
#include "tasks/city_tasks/CreatorWorldFixture.h"

#include "abilities/HexAbilityLibrary.h"
#include "tasks/city_tasks/ExtractFromItems.h"
#include "tasks/task_types/HexPickItemWithAbilityTask.h"
#include "tasks/task_types/HexUseAbilityTypeOnItemTask.h"
#include "tasks/task_types/HexUseItemTask.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using creator_world::at;
using creator_world::CITY;
using creator_world::CreatorWorldTest;
using creator_world::HAULING;
using item_world::itemType;
using T = HexTask;

class ExtractFromItemsTest : public CreatorWorldTest {
protected:
    // An ability type of 0 asks for plain use tasks; another value makes use-ability tasks,
    // preceded by a pick task. The item list covers both item types placed by the tests, so the
    // list does not filter any of them out.
    std::unique_ptr<ExtractFromItems> make(uint64_t abilityType = 0, bool furniture = false) {
        return std::make_unique<ExtractFromItems>(itemList({"apple", "wooden_chest"}), abilityType, furniture, HAULING,
                                                  &world, CITY, pool.get());
    }
    // Apples on the 25 columns of a 5 x 5 square from column q0, reported
    // nearest first in column order.
    std::vector<uint64_t> reportSquare(ExtractFromItems& creator, int q0) {
        // The distance handed over is the running count, 1 to 25, not a measured one. No two items
        // tie, so the order of the returned ids is the order the creator must follow.
        std::vector<uint64_t> ids;
        for (int q = q0; q < q0 + 5; ++q) {
            for (int r = 2; r < 7; ++r) {
                ids.push_back(itemOn("apple", at(q, r))->getId());
                creator.processCrawlerItem(ids.back(), static_cast<int32_t>(ids.size()));
            }
        }
        return ids;
    }
    // Any ability type serves: the tasks only carry it.
    static uint64_t anAbility() { return HexAbilityLibrary::getInstance()->getAbilityId("woodworking"); }
};

TEST_F(ExtractFromItemsTest, APassEmptiesTheCandidatesIntoJobsOfUpToTenNearbyItems) {
    struct Case {
        uint64_t ability;
        T::TaskType use;
        int q0; // a square of its own
    };
    // The squares cover columns 2 to 6 and 8 to 12, so the apples of the second case do not land
    // on those left by the first.
    for (const Case& c : {Case{0, T::USE_ITEM, 2}, Case{anAbility(), T::USE_ABILITY_TYPE_ON_ITEM, 8}}) {
        SCOPED_TRACE(c.ability);
        auto creator = make(c.ability);
        const std::vector<uint64_t> ids = reportSquare(*creator, c.q0);
        creator->createTasks();
        const std::vector<uint64_t> made = jobs();
        ASSERT_EQ(made.size(), 3u);
        EXPECT_TRUE(creator->getCandidates().empty());
        // Runs on across the jobs, so the third job has to continue with the item after the
        // twentieth.
        std::size_t next = 0;
        for (std::size_t j = 0; j < made.size(); ++j) {
            std::vector<T::TaskType> expected;
            if (c.ability != 0) expected.push_back(T::PICK_ITEM_WITH_ABILITY);
            // 25 items split into 10, 10 and 5. With an ability the pick task comes on top of the
            // ten, giving jobs of 11, 11 and 6 subtasks.
            expected.insert(expected.end(), j < 2 ? 10 : 5, c.use);
            EXPECT_EQ(kinds(made[j]), expected);
            EXPECT_FALSE(job(made[j])->areTasksIndependent());
            // The items go in crawl distance order and are claimed by their job.
            for (std::size_t i = c.ability != 0 ? 1 : 0; i < expected.size(); ++i, ++next) {
                const T* use = tasks->getTask(job(made[j])->getAllTasks()[i]);
                const uint64_t itemId = c.ability != 0 ? static_cast<const HexUseAbilityTypeOnItemTask*>(use)->itemId
                                                       : static_cast<const HexUseItemTask*>(use)->itemId;
                EXPECT_EQ(itemId, ids[next]);
                EXPECT_EQ(claims->getItemClaim(itemId, CITY), made[j]);
            }
        }
        if (c.ability != 0) {
            EXPECT_EQ(subtask<HexPickItemWithAbilityTask>(made[0], 0)->abilityTypeId, c.ability);
        }
        EXPECT_EQ(creator->getTargetedItems().size(), 25u);
        // Ending a job removes its subtasks first, and it is the end of each use task that frees
        // the item. This also clears the pool for the next case.
        for (uint64_t id : made) end(id);
        EXPECT_TRUE(creator->getTargetedItems().empty()) << "every use task released its item";
    }
}

TEST_F(ExtractFromItemsTest, ItemsTwentyOrMoreApartGoToSeparateJobs) {
    auto creator = make();
    HexItem* near = itemOn("apple", at(1, 1));
    HexItem* far = itemOn("apple", at(12, 12)); // 22 columns away
    // Distances 1 and 2 put the near apple first, so its job gets the lower id and comes first in
    // jobs().
    creator->processCrawlerItem(near->getId(), 1);
    creator->processCrawlerItem(far->getId(), 2);
    creator->createTasks();
    ASSERT_EQ(jobs().size(), 2u);
    EXPECT_EQ(subtask<HexUseItemTask>(jobs()[0], 0)->itemId, near->getId());
    EXPECT_EQ(subtask<HexUseItemTask>(jobs()[1], 0)->itemId, far->getId());
}

TEST_F(ExtractFromItemsTest, AHeldItemIsRecordedAgainOnlyAfterItsUseTaskEnds) {
    auto creator = make();
    HexItem* apple = itemOn("apple", at(8, 8));
    creator->processCrawlerItem(apple->getId(), 3);
    creator->createTasks();
    const uint64_t made = jobs().at(0);
    creator->processCrawlerItem(apple->getId(), 3);
    EXPECT_TRUE(creator->getKnownItems().empty()) << "held by the open job";

    // A failed use ends the whole job; its item is released as its use task is erased.
    end(made);
    creator->processCrawlerItem(apple->getId(), 3);
    EXPECT_EQ(creator->getKnownItems(), std::set<uint64_t>{apple->getId()});
}

TEST_F(ExtractFromItemsTest, WithFurnitureItemsWhereTheyBelongAreLeftAlone) {
    const uint64_t apple = itemType("apple");
    addRoom("storage", {at(1, 1)}, {apple});
    addRoom("chests", {at(3, 1)}, {itemType("wheat")});
    city->getStockManager()->getStockTiles(apple);
    city->getStockManager()->getStockTiles(itemType("wheat"));
    HexItem* stocked = itemOn("apple", at(1, 1));
    HexItem* chestOnStock = itemOn("wooden_chest", at(3, 1)); // on a stock tile of another type
    HexItem* loose = itemOn("apple", at(8, 8));
    struct Case {
        bool furniture;
        std::set<uint64_t> recorded;
    };
    // The same three items serve both cases because no pass is run: nothing is claimed or targeted
    // in between.
    for (const Case& c : {Case{false, {stocked->getId(), chestOnStock->getId(), loose->getId()}},
                          Case{true, {loose->getId()}}}) {
        auto creator = make(0, c.furniture);
        for (HexItem* item : {stocked, chestOnStock, loose}) creator->processCrawlerItem(item->getId(), 1);
        EXPECT_EQ(creator->getKnownItems(), c.recorded) << c.furniture;
    }
}

TEST_F(ExtractFromItemsTest, AFailingConditionLeavesTheCandidatesForThePassTwoThousandTicksLater) {
    auto creator = make();
    bool holds = false;
    std::vector<uint32_t> asked;
    creator->conditions.push_back([&] {
        asked.push_back(now());
        return holds;
    });
    const uint32_t built = now();
    creator->processCrawlerItem(itemOn("apple", at(8, 8))->getId(), 3);
    ticks(2000);
    // The timer's phase is not fixed, so the first pass may fall on any tick from 1 to 2000 after
    // the build. Later checks count from the tick recorded here.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_GE(asked[0], built + 1);
    EXPECT_LE(asked[0], built + 2000);
    EXPECT_TRUE(jobs().empty());
    EXPECT_EQ(creator->getKnownItems().size(), 1u);
    holds = true;
    // One tick short of the period, the condition already holds but nothing may happen, since a
    // change of the condition does not itself start a pass.
    runUntil(asked[0] + 1999);
    EXPECT_TRUE(jobs().empty());
    runUntil(asked[0] + 2000);
    EXPECT_EQ(asked.back(), asked[0] + 2000);
    // The apple was reported once, before the failed pass, so this job shows that the candidate
    // was kept.
    EXPECT_EQ(jobs().size(), 1u);
}

} // namespace
