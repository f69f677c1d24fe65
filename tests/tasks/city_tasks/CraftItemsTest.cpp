/*
 * Tests how a CraftItems creator turns a city's stock into crafting jobs. A call of createTasks, a
 * timed pass or a stock update prompts an attempt, and a successful one yields a parent task whose
 * subtasks free room, pick the ingredients and craft, in that order. The picked items are claimed
 * under the job's id, and the job counts as open until it ends. Without self craft an attempt also
 * needs a station, which has to be reported through processCrawlerItem first.
 */
#include "tasks/city_tasks/CreatorWorldFixture.h"

#include "abilities/HexAbility.h"
#include "abilities/HexAbilityLibrary.h"
#include "crafting/HexCraftingLibrary.h"
#include "tasks/city_tasks/CraftItems.h"
#include "tasks/task_types/HexCraftTask.h"
#include "tasks/task_types/HexFreeInventoryTask.h"
#include "tasks/task_types/HexPickItemTask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using creator_world::at;
using creator_world::CITY;
using creator_world::CreatorWorldTest;
using creator_world::HAULING;
using creator_world::OTHER_CITY;
using item_world::itemType;
using T = HexTask;

class CraftItemsTest : public CreatorWorldTest {
protected:
    void SetUp() override {
        CreatorWorldTest::SetUp();
        wheat = itemType("wheat");
        log = itemType("wood_log");
        stone = itemType("sharp_stone");
        // One stock tile per ingredient type, chosen now so that what lands
        // there later is announced.
        addRoom("storage", {at(1, 1)}, {wheat});
        addRoom("yard", {at(3, 1)}, {log});
        addRoom("shed", {at(5, 1)}, {stone});
        for (uint64_t type : {wheat, log, stone}) {
            // A type without exactly one stock tile ends SetUp here, and gtest then skips the test
            // body, so no test runs on a wrong layout.
            ASSERT_EQ(city->getStockManager()->getStockTiles(type).size(), 1u);
        }
        bread = HexCraftingLibrary::getInstance()->getCraftingId("bread");
        arrows = HexCraftingLibrary::getInstance()->getCraftingId("arrows");
    }
    std::unique_ptr<CraftItems> breadMaker(int32_t maxQueue = 10) {
        // No recipe named: the first recipe that makes bread.
        return std::make_unique<CraftItems>(itemType("bread"), 0, true, HAULING, maxQueue, &world, CITY, pool.get());
    }
    // Unlike breadMaker this names its recipe. With selfCraft false the jobs depend on a reported
    // station.
    std::unique_ptr<CraftItems> arrowMaker(bool selfCraft) {
        return std::make_unique<CraftItems>(itemType("arrow"), arrows, selfCraft, HAULING, 10, &world, CITY,
                                            pool.get());
    }
    uint64_t wheat = 0, log = 0, stone = 0, bread = 0, arrows = 0;
};

TEST_F(CraftItemsTest, AJobFreesRoomPicksTheIngredientsFromStockAndCrafts) {
    HexItem* first = itemOn("wheat", at(1, 1), 2);
    HexItem* second = itemOn("wheat", at(1, 1, 2), 2);
    auto creator = breadMaker();
    EXPECT_EQ(creator->getCraftId(), bread);
    creator->createTasks();

    ASSERT_EQ(jobs().size(), 1u);
    const uint64_t made = jobs()[0];
    EXPECT_EQ(kinds(made), (std::vector<T::TaskType>{T::FREE_INVENTORY, T::PICK_ITEM, T::PICK_ITEM, T::CRAFT_ITEM}));
    EXPECT_FALSE(job(made)->areTasksIndependent()) << "a failed step ends the whole job";
    EXPECT_EQ(job(made)->getTaskClass(), HAULING);
    const int32_t weight = HexItemLibrary::getInstance()->getItemTypeProperties(wheat)[HexItem::WEIGHT];
    // The room to free is the weight of what will be picked, three wheat, and not of the four
    // lying in stock.
    EXPECT_EQ(subtask<HexFreeInventoryTask>(made, 0)->staminaToFree, 3 * weight);
    // Three wanted from stacks of 2 and 2: the second pick takes only 1.
    const std::vector<std::pair<uint64_t, int32_t>> picks = {{first->getId(), 2}, {second->getId(), 1}};
    for (std::size_t i = 0; i < picks.size(); ++i) {
        const auto* pick = subtask<HexPickItemTask>(made, i + 1);
        EXPECT_EQ(pick->itemId, picks[i].first);
        EXPECT_EQ(pick->amount, picks[i].second);
        // wantedCount is the job's whole need and is the same on both picks, while amount is the
        // share of each stack: 2 + 1 = 3.
        EXPECT_EQ(pick->wantedCount, 3);
        EXPECT_EQ(pick->wantedItemTypeId, wheat);
        // The claim carries the parent job's id, not the pick subtask's, so the stack is held for
        // the job as a whole.
        EXPECT_EQ(claims->getItemClaim(pick->itemId, CITY), made);
    }
    const auto* craft = subtask<HexCraftTask>(made, 3);
    EXPECT_EQ(craft->craftingId, bread);
    // 0 stands for no station, and likewise for no ability below, because this creator crafts
    // without one.
    EXPECT_EQ(craft->stationItemId, 0u);
    EXPECT_EQ(craft->craftAbilityId, 0u);
    EXPECT_EQ(creator->getOpenTaskCount(), 1);

    // The wheat is claimed by the open job: the next attempt finds none.
    creator->createTasks();
    EXPECT_EQ(jobs().size(), 1u);
    EXPECT_EQ(creator->getOpenTaskCount(), 1);
}

TEST_F(CraftItemsTest, AShortIngredientStopsTheAttemptAndAStockUpdateTriesAgainAtOnce) {
    HexItem* wood = itemOn("wood_log", at(3, 1));
    auto creator = arrowMaker(true);
    creator->createTasks();
    EXPECT_TRUE(jobs().empty());
    // 0 means unclaimed. A claim left over from the failed attempt would keep the log from the
    // next one.
    EXPECT_EQ(claims->getItemClaim(wood->getId(), CITY), 0u) << "nothing is reserved for a failed attempt";

    // The stone reaching its stock tile is announced; the attempt follows.
    HexItem* flint = itemOn("sharp_stone", at(5, 1));
    ASSERT_EQ(jobs().size(), 1u);
    const uint64_t made = jobs()[0];
    // Ingredient types in ascending id, whatever the recipe's order.
    std::vector<uint64_t> picked = {subtask<HexPickItemTask>(made, 1)->itemId,
                                    subtask<HexPickItemTask>(made, 2)->itemId};
    const std::vector<uint64_t> expected =
        log < stone ? std::vector<uint64_t>{wood->getId(), flint->getId()} : std::vector<uint64_t>{flint->getId(), wood->getId()};
    EXPECT_EQ(picked, expected);

    // A stock change of an ingredient in another city also prompts an attempt here.
    end(made);
    EXPECT_EQ(creator->getOpenTaskCount(), 0);
    // There is only one log and one stone, so a new job is possible only because the ended one no
    // longer claims them.
    EventHandler::addEvent(HexEvent::makeCityStockUpdateEvent(OTHER_CITY, log, 1));
    drain();
    EXPECT_EQ(jobs().size(), 1u);
    EXPECT_EQ(creator->getOpenTaskCount(), 1);
}

TEST_F(CraftItemsTest, AtMostMaxQueueJobsAreOpenAndOnlyTheEndOfAJobCounts) {
    // Three stacks of 3 would cover three jobs at 3 wheat each, so it is the limit of 2 and not
    // the stock that stops the third.
    for (int z = 1; z <= 3; ++z) itemOn("wheat", at(1, 1, z), 3);
    auto creator = breadMaker(2);
    creator->createTasks();
    creator->createTasks();
    ASSERT_EQ(jobs().size(), 2u);
    creator->createTasks();
    EventHandler::addEvent(HexEvent::makeCityStockUpdateEvent(CITY, wheat, 9));
    drain();
    EXPECT_EQ(jobs().size(), 2u) << "two open: the limit";
    EXPECT_EQ(creator->getOpenTaskCount(), 2);

    // A subtask's end reaches the creator without changing the count.
    const uint64_t first = jobs()[0];
    end(job(first)->getAllTasks().front());
    EXPECT_EQ(creator->getOpenTaskCount(), 2);
    // The job's end (completed, failed or aborted alike) lowers it once.
    end(first);
    EXPECT_EQ(creator->getOpenTaskCount(), 1);
    // The third stack was never claimed, so a timed pass within these ticks finds its 3 wheat and
    // fills the place that became free.
    ticks(200);
    EXPECT_EQ(creator->getOpenTaskCount(), 2) << "the next pass makes one";
    // The pool counts whole jobs as well; with their subtasks included the figure would be higher
    // than 2.
    EXPECT_EQ(pool->getNumAvailableTasks(), 2);
}

TEST_F(CraftItemsTest, NothingIsMadeWhileAConditionFails) {
    itemOn("wheat", at(1, 1), 3);
    auto creator = breadMaker();
    bool holds = false;
    // The condition captures the flag by reference, so changing the flag later changes the answer
    // without touching the creator.
    creator->conditions.push_back([&holds] { return holds; });
    // A direct call, a stock update and a timed pass are tried in turn. Three wheat are in stock,
    // enough for one bread job, so only the condition can hold it back.
    creator->createTasks();
    EventHandler::addEvent(HexEvent::makeCityStockUpdateEvent(CITY, wheat, 3));
    drain();
    ticks(200);
    EXPECT_TRUE(jobs().empty());
    holds = true;
    // Setting the flag prompts nothing by itself; the job has to come from a later pass.
    ticks(200);
    EXPECT_EQ(jobs().size(), 1u);
}

TEST_F(CraftItemsTest, WithoutSelfCraftAJobNeedsAStationTheCrawlerReported) {
    itemOn("wood_log", at(3, 1));
    itemOn("sharp_stone", at(5, 1));
    auto creator = arrowMaker(false);
    const uint64_t woodworking = HexAbilityLibrary::getInstance()->getAbilityId("woodworking");
    // The map leads from an item type that can serve as a station to the ability used there. at()
    // throws if the workbench is not among them.
    EXPECT_EQ(creator->getCraftingItemTypes().at(itemType("workbench")), woodworking);

    creator->createTasks();
    EXPECT_TRUE(jobs().empty()) << "no station known yet";
    EXPECT_EQ(creator->getOpenTaskCount(), 0);

    // A bench packed in a chest is no station; one standing on the ground is.
    HexItem* packed = makeIn("workbench", addContainer(1), 0);
    creator->processCrawlerItem(packed->getId());
    EXPECT_TRUE(creator->getCraftingStations().empty());
    HexItem* bench = itemOn("workbench", at(7, 3));
    creator->processCrawlerItem(bench->getId());
    // A report gives the station its full allowance, and each job made there takes one off.
    EXPECT_EQ(creator->getCraftingStations().at(bench->getId()), CraftItems::STATION_ALLOWANCE);

    creator->createTasks();
    ASSERT_EQ(jobs().size(), 1u);
    // The craft step is subtask 3 because the freeing of room and one pick each for log and stone
    // come before it.
    const auto* craft = subtask<HexCraftTask>(jobs()[0], 3);
    EXPECT_EQ(craft->stationItemId, bench->getId());
    ASSERT_NE(craft->craftAbilityId, 0u);
    // craftAbilityId names one ability object in the world, so its type has to be looked up before
    // it can be compared with woodworking.
    EXPECT_EQ(world.getAbility(craft->craftAbilityId)->getTypeId(), woodworking);
    // The allowance drops when the job is made; this job is still open.
    EXPECT_EQ(creator->getCraftingStations().at(bench->getId()), CraftItems::STATION_ALLOWANCE - 1);

    // A report in between renews the allowance; unreported, the bench serves
    // ten jobs and then drops out.
    creator->processCrawlerItem(bench->getId());
    // Starts at 1 for the job made before the renewal, which is why the total expected below is
    // one more than the allowance.
    int made = 1;
    // Each round ends the open job and asks for the next. With an allowance of ten, rounds 0 to 9
    // each make a job and round 10 makes none, so 12 is just an upper bound that keeps a station
    // that never runs out from looping forever.
    for (int i = 0; i < 12; ++i) {
        end(jobs().at(0));
        creator->createTasks();
        made += jobs().size() == 1u ? 1 : 0;
        // Without this exit the next round would call at(0) on an empty list and throw.
        if (jobs().empty()) break;
    }
    EXPECT_EQ(made, 1 + CraftItems::STATION_ALLOWANCE);
    EXPECT_TRUE(creator->getCraftingStations().empty());
}

TEST_F(CraftItemsTest, AnItemNoRecipeMakesGivesAnEmptyCraftJob) {
    // The type id is moved far past the workbench's so that no recipe has it as its product.
    auto creator = std::make_unique<CraftItems>(itemType("workbench") + 100000, 0, true, HAULING, 10, &world, CITY,
                                                pool.get());
    EXPECT_EQ(creator->getCraftId(), 0u);
    creator->createTasks();
    // With no recipe there are no ingredients to run short of, and self craft needs no station, so
    // the attempt succeeds with nothing to pick and 0 room to free.
    ASSERT_EQ(jobs().size(), 1u);
    EXPECT_EQ(kinds(jobs()[0]), (std::vector<T::TaskType>{T::FREE_INVENTORY, T::CRAFT_ITEM}));
    EXPECT_EQ(subtask<HexFreeInventoryTask>(jobs()[0], 0)->staminaToFree, 0);
}

} // namespace

namespace {

// The village's harvest goes further than bread: its sheaves are threshed for
// seed at the workshop's bench and boiled into porridge at the cauldron.
TEST_F(CraftItemsTest, TheHarvestsWheatIsCraftedAtTheVillagesStations) {
    struct Case {
        const char* product;
        const char* station;
        const char* ability;
    };
    int row = 0;
    for (const Case& c : {Case{"wheat_seed", "workbench", "woodworking"}, Case{"porridge", "cauldron", "cooking"}}) {
        SCOPED_TRACE(c.product);
        itemOn("wheat", at(1, 1), 1);
        const uint64_t recipe = HexCraftingLibrary::getInstance()->getCraftingId(c.product);
        auto creator = std::make_unique<CraftItems>(itemType(c.product), recipe, false, HAULING, 1, &world, CITY,
                                                    pool.get());
        const uint64_t ability = HexAbilityLibrary::getInstance()->getAbilityId(c.ability);
        EXPECT_EQ(creator->getCraftingItemTypes().at(itemType(c.station)), ability);
        // The first station stays where it is, so the row moves the second from (7, 3) to (7, 5).
        HexItem* station = itemOn(c.station, at(7, 3 + 2 * row++));
        creator->processCrawlerItem(station->getId());

        creator->createTasks();
        ASSERT_EQ(jobs().size(), 1u);
        const std::vector<T::TaskType> steps = kinds(jobs()[0]);
        // The step is found by its kind because the number of picks before it depends on the
        // recipe. Its position in the list is also its subtask index.
        const auto craftStep = std::find(steps.begin(), steps.end(), T::CRAFT_ITEM);
        ASSERT_NE(craftStep, steps.end());
        const auto* craft = subtask<HexCraftTask>(jobs()[0], craftStep - steps.begin());
        EXPECT_EQ(craft->craftingId, recipe);
        EXPECT_EQ(craft->stationItemId, station->getId());
        EXPECT_EQ(world.getAbility(craft->craftAbilityId)->getTypeId(), ability);
        const auto pickStep = std::find(steps.begin(), steps.end(), T::PICK_ITEM);
        ASSERT_NE(pickStep, steps.end());
        const HexItem* picked = world.getItem(subtask<HexPickItemTask>(jobs()[0], pickStep - steps.begin())->itemId);
        EXPECT_EQ(static_cast<uint64_t>(picked->getProperty(HexItem::TYPE)), itemType("wheat"));
        // Ending the job empties the list again, so that the next round can expect exactly one
        // job.
        end(jobs()[0]);
    }
}

} // namespace
