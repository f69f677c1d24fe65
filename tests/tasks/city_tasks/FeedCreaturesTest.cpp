/*
 * Checks the creator that brings food from the city's stock to starving creatures, either wild
 * ones or the city's own citizens. Creatures reported by the crawler wait as candidates; a pass
 * takes them nearest first, looks for unclaimed food and makes one job per creature that picks the
 * food and drops it next to the creature. The number of creatures targeted at once is limited, and
 * a creature whose job has ended pauses before it can be fed again. The tests report creatures and
 * end jobs by hand, and run passes directly or through the timer.
 */
#include "tasks/city_tasks/CreatorWorldFixture.h"

#include "cities/HexCityInhabitantTracker.h"
#include "creatures/HexCreatureListLibrary.h"
#include "tasks/city_tasks/FeedCreatures.h"
#include "tasks/task_types/HexDropItemsTask.h"
#include "tasks/task_types/HexPickItemTask.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using creator_world::at;
using creator_world::CITY;
using creator_world::CreatorWorldTest;
using creator_world::HAULING;
using creator_world::OTHER_CITY;
using item_world::itemType;
using T = HexTask;

class FeedCreaturesTest : public CreatorWorldTest {
protected:
    // Each food type gets a room of its own with one stock tile, so a test decides which type is
    // available by where it puts the items.
    void SetUp() override {
        CreatorWorldTest::SetUp();
        // The food types in ascending id order: the creator tries them so.
        names = {"apple", "bread"};
        // The ids depend on the loaded definitions, so the names are sorted by id here; index 0 is
        // then the type the creator tries first.
        if (itemType("bread") < itemType("apple")) std::swap(names[0], names[1]);
        food = {itemType(names[0]), itemType(names[1])};
        addRoom("pantry", {at(1, 1)}, {food[0]});
        addRoom("bakery", {at(3, 1)}, {food[1]});
        for (uint64_t type : food) ASSERT_EQ(city->getStockManager()->getStockTiles(type).size(), 1u);
        foodList = HexItemListLibrary::getInstance()->addItemList(food);
    }
    // maxQueue is the number of creatures that may be targeted at the same time; with the default
    // of 2 a third one has to wait.
    std::unique_ptr<FeedCreatures> make(FeedCreatures::FeedTargets targets, int32_t foodAmount = 1,
                                        int32_t maxQueue = 2) {
        const uint64_t animals = HexCreatureListLibrary::getInstance()->getCreatureListId("animals");
        return std::make_unique<FeedCreatures>(targets, animals, foodList, foodAmount, HAULING, maxQueue, &world,
                                               CITY, pool.get());
    }
    // The defaults, 0 of 100, describe a starving creature, so tests that are not about the
    // threshold need no numbers.
    HexCreature* hungry(uint64_t id, const HexCoord& pos, int32_t nutrition = 0, int32_t maximum = 100) {
        HexCreature* creature = addCreature(id, pos);
        setNutrition(creature, nutrition, maximum);
        return creature;
    }
    // On the type's stock tile, at the level (1 is the floor's).
    HexItem* stocked(std::size_t foodIndex, int32_t stack, int level = 1) {
        // Higher levels put further stacks above the first in the same column, so one stock tile
        // can hold several separate items.
        return itemOn(names[foodIndex], foodIndex == 0 ? at(1, 1, level) : at(3, 1, level), stack);
    }
    // (item, amount) of the job's subtasks of the kind, in order.
    template <typename Task>
    std::vector<std::pair<uint64_t, int32_t>> moves(uint64_t jobId) const {
        // Tasks of another kind fail the cast and are left out, so picks and drops of one job can
        // be compared with the same list.
        std::vector<std::pair<uint64_t, int32_t>> found;
        for (uint64_t id : job(jobId)->getAllTasks()) {
            if (const auto* task = dynamic_cast<const Task*>(tasks->getTask(id))) {
                found.emplace_back(task->itemId, task->amount);
            }
        }
        return found;
    }

    // Parallel to food: the same index gives the name and the type id.
    std::vector<std::string> names;
    std::vector<uint64_t> food;
    uint64_t foodList = 0;
};

TEST_F(FeedCreaturesTest, OnlyStarvingCreaturesOfTheTargetedAllegianceAreFed) {
    auto wild = make(FeedCreatures::WILD);
    auto citizens = make(FeedCreatures::CITIZENS);
    struct Case {
        const char* what;
        int32_t nutrition, maximum;
        uint64_t home; // the city the creature belongs to
        bool wildFed, citizenFed;
    };
    // The first two rows enclose the limit: 5 of 100 is starving, 6 of 100 is not. The third has a
    // maximum of 0, where no share can be worked out, and still counts as starving.
    const std::vector<Case> cases = {
        {"at 5 per cent", 5, 100, 0, true, false},
        {"at 6 per cent", 6, 100, 0, false, false},
        {"no maximum, nothing left", 0, 0, 0, true, false},
        {"a starving citizen", 0, 100, CITY, false, true},
        {"a citizen of another city", 0, 100, OTHER_CITY, false, false},
        {"a sated citizen", 50, 100, CITY, false, false},
    };
    uint64_t id = 500;
    for (const Case& c : cases) {
        const HexCreature* creature = hungry(++id, at(6, 6), c.nutrition, c.maximum);
        // A creature without a home stays wild. One living in another city belongs to neither
        // group, so both creators must refuse it.
        if (c.home != 0) world.getCityInhabitantTracker()->addInhabitant(id, c.home, 0);
        EXPECT_EQ(wild->isValidTarget(creature), c.wildFed) << c.what;
        EXPECT_EQ(citizens->isValidTarget(creature), c.citizenFed) << c.what;
    }
    EXPECT_FALSE(wild->isValidTarget(world.getCreature(12345))) << "a creature the world does not hold";
    HexCreature* dead = hungry(++id, at(6, 6));
    // Its nutrition is 0 of 100 like that of a creature that would be fed, so being dead is what
    // rules it out.
    dead->setProperty(HexCreature::ALIVE, 0, HexCreature::EFFECTIVE_PROPERTIES);
    EXPECT_FALSE(wild->isValidTarget(dead));
}

TEST_F(FeedCreaturesTest, AJobPicksUpToTheFoodAmountThenDropsItBesideTheCreature) {
    const HexItem* two = stocked(0, 2);
    const HexItem* five = stocked(0, 5, 2);
    // The second type is in stock as well, but the first type covers the need, so none of this may
    // appear in the job.
    stocked(1, 9);
    hungry(501, at(6, 6));
    auto creator = make(FeedCreatures::WILD, 3);
    creator->processCrawlerCreature(501, 4);
    creator->createTasks();

    ASSERT_EQ(jobs().size(), 1u);
    const uint64_t made = jobs()[0];
    EXPECT_EQ(kinds(made), (std::vector<T::TaskType>{T::PICK_ITEM, T::PICK_ITEM, T::DROP_ITEM, T::DROP_ITEM}));
    EXPECT_FALSE(job(made)->areTasksIndependent()) << "a failed step ends the feeding";
    EXPECT_EQ(job(made)->getTaskClass(), HAULING);
    // For a food amount of 3 the first stack gives its 2 units and the second only the 1 still
    // missing, not its whole 5.
    const std::vector<std::pair<uint64_t, int32_t>> carried = {{two->getId(), 2}, {five->getId(), 1}};
    EXPECT_EQ(moves<HexPickItemTask>(made), carried);
    EXPECT_EQ(moves<HexDropItemsTask>(made), carried);
    // Direction 0 of the creature's column, at its height.
    EXPECT_EQ(subtask<HexDropItemsTask>(made, 2)->targetPos, at(7, 5));
    EXPECT_EQ(claims->getItemClaim(two->getId(), CITY), made);
    EXPECT_EQ(creator->getTargetedCreatures(), std::set<uint64_t>{501});
}

TEST_F(FeedCreaturesTest, FoodIsTheFirstTypeWithUnclaimedStockAndClaimedFoodIsNeverChosen) {
    HexItem* first = stocked(0, 2);
    stocked(1, 20);
    auto creator = make(FeedCreatures::WILD, 5);
    // Only 2 units of the first type: the job carries what there is.
    auto [items, units] = creator->findFoodInStock();
    EXPECT_EQ(items, std::vector<uint64_t>{first->getId()});
    EXPECT_EQ(units, 2u);

    // Once another task holds it, the second type is taken (the stack is
    // found whole; the job then carries the food amount of it).
    ASSERT_TRUE(claims->claimItem(first->getId(), CITY, 4242));
    std::tie(items, units) = creator->findFoodInStock();
    // The search reports the full stack of 20 although the creator's food amount is 5; cutting it
    // down happens when the job is built.
    EXPECT_EQ(units, 20u);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(world.getItem(items[0])->getProperty(HexItem::TYPE), static_cast<int32_t>(food[1]));
}

TEST_F(FeedCreaturesTest, TheLimitAndTheFeedingPauseHoldCreaturesBack) {
    // One item per job: a claimed item is not chosen again.
    for (int level : {1, 2, 3}) stocked(0, 5, level);
    for (uint64_t id : {501, 502, 503}) hungry(id, at(static_cast<int>(id - 495), 6));
    auto creator = make(FeedCreatures::WILD);
    // Reported in a different order from their distances, so feeding 501 and 502 shows that
    // distance 1 and 2 go before 9.
    creator->processCrawlerCreature(503, 9);
    creator->processCrawlerCreature(501, 1);
    creator->processCrawlerCreature(502, 2);
    creator->createTasks();
    EXPECT_EQ(creator->getTargetedCreatures(), (std::set<uint64_t>{501, 502}));
    EXPECT_EQ(creator->getCandidates().getKnown(), std::set<uint64_t>{503});

    // The first job ends (however it ended): 501 pauses for 2000 ticks, and
    // the next pass feeds 503.
    const uint64_t first = jobs()[0];
    const uint32_t ended = now();
    end(first);
    EXPECT_EQ(creator->getFeedingCooldowns().at(501), ended + FeedCreatures::FEEDING_PAUSE);
    // The report is accepted in spite of the pause; the check comes at the pass, which drops 501
    // and gives the free place to 503.
    creator->processCrawlerCreature(501, 1);
    ticks(FeedCreatures::PASS_PERIOD);
    EXPECT_EQ(creator->getTargetedCreatures(), (std::set<uint64_t>{502, 503}));
    EXPECT_TRUE(creator->getCandidates().empty()) << "a pausing creature is dropped at the pass";

    // With the other jobs ended, places are free again, so at the next pass only the pause can
    // keep 501 from being fed.
    for (uint64_t id : jobs()) end(id);
    runUntil(ended + FeedCreatures::FEEDING_PAUSE - 1);
    creator->processCrawlerCreature(501, 1);
    creator->createTasks();
    EXPECT_TRUE(creator->getTargetedCreatures().empty()) << "still pausing one tick before the end";
    // The extra period leaves time for a timed pass after the pause has run out, and that pass
    // removes the entry.
    runUntil(ended + FeedCreatures::FEEDING_PAUSE + FeedCreatures::PASS_PERIOD);
    EXPECT_FALSE(creator->getFeedingCooldowns().contains(501)) << "expired pauses are dropped at a pass";
    creator->processCrawlerCreature(501, 1);
    creator->createTasks();
    EXPECT_EQ(creator->getTargetedCreatures(), std::set<uint64_t>{501});
}

TEST_F(FeedCreaturesTest, WithoutFoodThePassStopsAndDropsTheCreature) {
    hungry(501, at(6, 6));
    hungry(502, at(8, 6));
    auto creator = make(FeedCreatures::WILD);
    bool holds = false;
    creator->conditions.push_back([&holds] { return holds; });
    creator->processCrawlerCreature(501, 1);
    creator->processCrawlerCreature(502, 2);
    creator->createTasks();
    EXPECT_EQ(creator->getCandidates().size(), 2u) << "nothing is popped while a condition fails";

    holds = true;
    creator->createTasks();
    EXPECT_TRUE(jobs().empty());
    // 501 was taken out before the search for food failed, so it has to be reported again. 502 was
    // not reached and keeps its place.
    EXPECT_EQ(creator->getCandidates().getKnown(), std::set<uint64_t>{502}) << "the pass ends at the first";
}

TEST_F(FeedCreaturesTest, ACreatureWithNoFreeNeighbourGetsTheFoodOnItsOwnCell) {
    const HexCreature* boxed = hungry(501, at(6, 6));
    auto creator = make(FeedCreatures::WILD);
    uint64_t id = 600;
    // Each round checks the chosen cell and then puts a creature on it, so the next call has to
    // move on to the following direction. When the loop ends, every neighbouring column is
    // occupied.
    for (HexCoord2d::HexDirection direction : HexCoord2d::DIRECTIONS) {
        const HexCoord2d column = HexCoord2d(6, 6) + HexCoord2d::HexCoord2dFromDirection(direction);
        EXPECT_EQ(creator->findDropPos(boxed), at(column.q, column.r)) << "the first free neighbour";
        addCreature(++id, at(column.q, column.r));
    }
    EXPECT_EQ(creator->findDropPos(boxed), at(6, 6));
}

} // namespace
