#include "tasks/city_tasks/CreatorWorldFixture.h"

#include "cities/HexCityFurnitureManager.h"
#include "cities/HexCityLibrary.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "items/HexItemMovementHandler.h"
#include "tasks/TaskExecutor.h"
#include "tasks/HexTaskManager.h"
#include "tasks/city_tasks/StockListCrawler.h"
#include "tasks/task_types/HexPickItemTask.h"
#include "tasks/task_types/HexStockItemTask.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

using creator_world::at;
using creator_world::CITY;
using creator_world::CreatorWorldTest;
using creator_world::HAULING;
using creator_world::OTHER_CITY;
using T = HexTask;

class StockListCrawlerTest : public CreatorWorldTest {
protected:
    void SetUp() override {
        CreatorWorldTest::SetUp();
        apple = item_world::itemType("apple");
        addRoom("storage", {at(1, 1)}, {apple, item_world::itemType("wheat")});
    }
    std::unique_ptr<StockListCrawler> make(bool furniture = false,
                                           const std::vector<std::string>& list = {"apple", "wheat"}) {
        return std::make_unique<StockListCrawler>(itemList(list), furniture, HAULING, &world, CITY, pool.get());
    }
    // The ticks at which the creator's passes asked its condition.
    std::vector<uint32_t> passTicks;
    void countPasses(StockListCrawler& creator, bool holds = true) {
        creator.conditions.push_back([this, holds] {
            passTicks.push_back(now());
            return holds;
        });
    }
    uint64_t apple = 0;
};

TEST_F(StockListCrawlerTest, APassGathersTheNearItemsOfTheNearestTypeIntoOnePickAndStockJob) {
    auto creator = make();
    HexItem* a = itemOn("apple", at(8, 8), 2);
    HexItem* b = itemOn("apple", at(9, 8), 3);
    HexItem* c = itemOn("apple", at(8, 10), 4);
    HexItem* wheat = itemOn("wheat", at(10, 10), 5);
    // Reported out of order: the job follows crawl distance.
    creator->processCrawlerItem(c->getId(), 30);
    creator->processCrawlerItem(wheat->getId(), 5);
    creator->processCrawlerItem(a->getId(), 4);
    creator->processCrawlerItem(b->getId(), 7);
    EXPECT_EQ(creator->getKnownItems().size(), 4u);

    creator->createTasks();
    ASSERT_EQ(jobs().size(), 1u);
    const uint64_t first = jobs()[0];
    EXPECT_EQ(kinds(first), (std::vector<T::TaskType>{T::PICK_ITEM, T::PICK_ITEM, T::PICK_ITEM, T::STOCK_ITEM}));
    EXPECT_EQ(job(first)->getTaskClass(), HAULING);
    EXPECT_EQ(job(first)->getCityId(), CITY);
    EXPECT_TRUE(job(first)->areTasksIndependent()) << "a failed pick leaves the others and the stocking to go on";
    const std::vector<std::pair<uint64_t, int32_t>> picks = {{a->getId(), 2}, {b->getId(), 3}, {c->getId(), 4}};
    for (std::size_t i = 0; i < picks.size(); ++i) {
        const auto* pick = subtask<HexPickItemTask>(first, i);
        ASSERT_NE(pick, nullptr);
        EXPECT_EQ(pick->itemId, picks[i].first);
        EXPECT_EQ(pick->amount, picks[i].second);
        EXPECT_EQ(claims->getItemClaim(pick->itemId, CITY), first) << "the job holds its items";
    }
    const auto* stocking = subtask<HexStockItemTask>(first, 3);
    EXPECT_EQ(stocking->getItemId(), a->getId());
    EXPECT_EQ(stocking->getAmount(), 9);
    EXPECT_TRUE(stocking->isStockingCarriedOfType());
    EXPECT_EQ(creator->getTargetedItems(), (std::set<uint64_t>{a->getId(), b->getId(), c->getId()}));
    // The other type waits for a later pass.
    EXPECT_EQ(creator->getKnownItems(), std::set<uint64_t>{wheat->getId()});

    creator->createTasks();
    ASSERT_EQ(jobs().size(), 2u);
    EXPECT_EQ(kinds(jobs()[1]), (std::vector<T::TaskType>{T::PICK_ITEM, T::STOCK_ITEM}));
}

TEST_F(StockListCrawlerTest, AnItemTwentyOrMoreAwayFromTheNearestWaitsForALaterJob) {
    auto creator = make();
    HexItem* near = itemOn("apple", at(1, 3));
    // Column distance 19 plus one level of height: 20, not less than 20.
    HexItem* edge = itemOn("apple", at(12, 11, 2));
    HexItem* close = itemOn("apple", at(11, 12)); // 19 columns, same height
    creator->processCrawlerItem(near->getId(), 1);
    creator->processCrawlerItem(edge->getId(), 2);
    creator->processCrawlerItem(close->getId(), 3);
    creator->createTasks();
    ASSERT_EQ(jobs().size(), 1u);
    EXPECT_EQ(kinds(jobs()[0]), (std::vector<T::TaskType>{T::PICK_ITEM, T::PICK_ITEM, T::STOCK_ITEM}));
    EXPECT_EQ(subtask<HexPickItemTask>(jobs()[0], 1)->itemId, close->getId());
    EXPECT_EQ(creator->getKnownItems(), std::set<uint64_t>{edge->getId()});
}

TEST_F(StockListCrawlerTest, ReportsAreFilteredByPlaceCityValidityAndHeldItems) {
    auto creator = make();
    struct Case {
        const char* what;
        HexCoord pos;
        bool recorded;
    };
    world.getCityTileTracker()->addTileToCity(at(12, 12), OTHER_CITY);
    world.getCityTileTracker()->addTileToCity(at(11, 12), CITY);
    const std::vector<Case> cases = {
        {"loose in the wild", at(8, 8), true},
        {"on the city's own tile", at(11, 12), true},
        {"on another city's tile", at(12, 12), false},
        {"on its stock tile", at(1, 1), false},
        {"two levels above its stock tile", at(1, 1, 3), false},
    };
    for (const Case& c : cases) {
        HexItem* item = itemOn("apple", c.pos);
        creator->processCrawlerItem(item->getId(), 3);
        EXPECT_EQ(creator->getKnownItems().contains(item->getId()), c.recorded) << c.what;
    }
    // Carried in a bag that no tile holds, or not valid.
    const uint64_t bag = addContainer(2);
    HexItem* bagged = makeIn("apple", bag, 0);
    creator->processCrawlerItem(bagged->getId(), 1);
    creator->processCrawlerItem(HexItem::INVALID_ITEM_ID, 1);
    EXPECT_EQ(creator->getKnownItems().size(), 2u);

    // Reported again while known or held: recorded once.
    HexItem* again = itemOn("apple", at(6, 9));
    creator->processCrawlerItem(again->getId(), 1);
    creator->processCrawlerItem(again->getId(), 1);
    EXPECT_EQ(creator->getCandidates().size(), 3u);
    creator->createTasks();
    EXPECT_TRUE(creator->getTargetedItems().contains(again->getId()));
    creator->processCrawlerItem(again->getId(), 1);
    EXPECT_FALSE(creator->getKnownItems().contains(again->getId())) << "held by an open pick task";
}

TEST_F(StockListCrawlerTest, FurnitureSpotsAreLeftAloneOnlyWhenAsked) {
    // A house of the human city, whose beds stand on its furniture spot.
    city->setTypeId(HexCityLibrary::getInstance()->getCityTypeId("human_city"));
    addRoom("house", {at(12, 3)})->addToFurnitureSpots(at(12, 3));
    city->getFurnitureManager()->initialize();
    HexItem* bed = itemOn("wooden_bed_top", at(12, 3));
    for (bool furniture : {false, true}) {
        auto creator = make(furniture, {"wooden_bed_top"});
        creator->processCrawlerItem(bed->getId(), 2);
        EXPECT_EQ(creator->getKnownItems().contains(bed->getId()), !furniture) << furniture;
    }
}

TEST_F(StockListCrawlerTest, EndedTasksReleaseTheirItemsSoALaterReportRecordsThemAgain) {
    auto creator = make();
    HexItem* a = itemOn("apple", at(8, 8));
    HexItem* b = itemOn("apple", at(8, 9));
    creator->processCrawlerItem(a->getId(), 1);
    creator->processCrawlerItem(b->getId(), 2);
    creator->createTasks();
    const uint64_t first = jobs().at(0);
    const uint64_t pickA = job(first)->getAllTasks()[0];

    // A failed pick ends alone (the job is independent): only its item is
    // released by the creator, but the job still claims it, so a report
    // while the job runs makes no second job for it.
    end(pickA);
    EXPECT_EQ(creator->getTargetedItems(), std::set<uint64_t>{b->getId()});
    creator->processCrawlerItem(a->getId(), 1);
    EXPECT_TRUE(creator->getKnownItems().empty());

    // The end of the job (completed or aborted) releases the rest.
    end(first);
    EXPECT_TRUE(creator->getTargetedItems().empty());
    creator->processCrawlerItem(a->getId(), 1);
    creator->processCrawlerItem(b->getId(), 2);
    EXPECT_EQ(creator->getKnownItems(), (std::set<uint64_t>{a->getId(), b->getId()}));
}

TEST_F(StockListCrawlerTest, AnItemThatAnotherTaskClaimsGetsNoSecondJob) {
    // Two creators whose lists share a type, as the tools and the weapons
    // share the hatchet: the item's one job is the first creator's.
    auto tools = make(false, {"apple"});
    auto weapons = make(false, {"apple", "wheat"});
    HexItem* a = itemOn("apple", at(8, 8));
    HexItem* b = itemOn("apple", at(8, 9));
    tools->processCrawlerItem(a->getId(), 1);
    weapons->processCrawlerItem(a->getId(), 1);
    weapons->processCrawlerItem(b->getId(), 2);
    tools->createTasks();
    ASSERT_EQ(jobs().size(), 1u);
    EXPECT_EQ(claims->getItemClaim(a->getId(), CITY), jobs()[0]);

    // The other creator's waiting report of it is dropped when its pass
    // comes, and the item is not grouped into its job either.
    weapons->createTasks();
    EXPECT_EQ(jobs().size(), 1u) << "the claimed nearest item makes no job";
    weapons->createTasks();
    ASSERT_EQ(jobs().size(), 2u);
    EXPECT_EQ(kinds(jobs()[1]), (std::vector<T::TaskType>{T::PICK_ITEM, T::STOCK_ITEM}));
    EXPECT_EQ(subtask<HexPickItemTask>(jobs()[1], 0)->itemId, b->getId());
    // A new report of the claimed item is not recorded at all.
    weapons->processCrawlerItem(a->getId(), 1);
    EXPECT_TRUE(weapons->getKnownItems().empty());

    // Grouping skips an item claimed after its report: d lies beside c.
    auto more = make(false, {"apple"});
    HexItem* c = itemOn("apple", at(9, 9));
    HexItem* d = itemOn("apple", at(9, 10));
    more->processCrawlerItem(c->getId(), 1);
    more->processCrawlerItem(d->getId(), 2);
    ASSERT_TRUE(claims->claimItem(d->getId(), CITY, 999999));
    more->createTasks();
    ASSERT_EQ(jobs().size(), 3u);
    EXPECT_EQ(kinds(jobs()[2]), (std::vector<T::TaskType>{T::PICK_ITEM, T::STOCK_ITEM}));
    EXPECT_EQ(subtask<HexPickItemTask>(jobs()[2], 0)->itemId, c->getId());
}

TEST_F(StockListCrawlerTest, ABoundedCreatorWaitsForItsOpenJobsAndWithdrawsOnesNobodyTakes) {
    auto creator = make();
    creator->setMaxOpenJobs(2);
    std::vector<HexItem*> apples;
    for (int i = 0; i < 4; ++i) {
        // Thirty columns apart: one job each.
        apples.push_back(itemOn("apple", at(2 + 30 * i, 3)));
        creator->processCrawlerItem(apples.back()->getId(), i + 1);
    }
    creator->createTasks();
    creator->createTasks();
    creator->createTasks();
    ASSERT_EQ(jobs().size(), 2u) << "two jobs open: the third waits";
    const uint64_t taken = jobs()[0];
    const uint64_t waiting = jobs()[1];

    // A citizen takes the first job; the other stays in the pool untaken.
    const std::vector<uint64_t> classes = {HAULING};
    ASSERT_EQ(pool->getAvailableTask(classes, at(2, 3)), taken);
    ticks(StockListCrawler::STALE_JOB_TICKS - 1);
    creator->createTasks();
    EXPECT_EQ(jobs(), std::vector<uint64_t>{waiting}) << "not stale yet, and still two open";

    ticks(1);
    creator->createTasks();
    drain();
    EXPECT_FALSE(creator->getOpenJobs().contains(waiting)) << "the untaken job is withdrawn";
    EXPECT_TRUE(creator->getOpenJobs().contains(taken)) << "a taken job is the citizen's";
    EXPECT_TRUE(jobs().empty());
    creator->createTasks();
    ASSERT_EQ(jobs().size(), 1u) << "its place goes to the next item";
    EXPECT_EQ(subtask<HexPickItemTask>(jobs()[0], 0)->itemId, apples[2]->getId());
    ticks(HexTaskManager::ERASE_DELAY_TICKS + 1);
    EXPECT_EQ(claims->getItemClaim(apples[1]->getId(), CITY), 0u) << "its item is free again";

    // A waiting job whose item no longer lies loose (taken by someone else)
    // is withdrawn at the next pass, however young.
    end(taken);
    HexItem* gone = itemOn("apple", at(2, 50));
    creator->processCrawlerItem(gone->getId(), 1);
    creator->createTasks();
    ASSERT_EQ(jobs().size(), 2u);
    const uint64_t goneJob = jobs()[1];
    gone->setProperty(HexItem::VALID, 0);
    creator->createTasks();
    drain();
    EXPECT_FALSE(creator->getOpenJobs().contains(goneJob));
    EXPECT_EQ(jobs().size(), 1u);

    // Unbounded (the default), nothing is withdrawn.
    auto unbounded = make();
    HexItem* far = itemOn("apple", at(5, 40));
    unbounded->processCrawlerItem(far->getId(), 1);
    unbounded->createTasks();
    ticks(StockListCrawler::STALE_JOB_TICKS + 1);
    unbounded->createTasks();
    EXPECT_EQ(unbounded->getOpenJobs().size(), 1u);
}

TEST_F(StockListCrawlerTest, AnItemThatAPickCouldNotReachWaitsLongerAfterEachFailureWhileItLiesThere) {
    auto creator = make();
    HexItem* outOfReach = itemOn("apple", at(8, 8));
    HexItem* deleted = itemOn("apple", at(14, 4));
    HexItem* heavy = itemOn("apple", at(4, 14));
    // One job per item; its pick ends as the case says, then the job ends.
    const auto jobFor = [&](HexItem* item, const std::function<void(uint64_t pick)>& ending) {
        creator->processCrawlerItem(item->getId(), 1);
        creator->createTasks();
        ASSERT_FALSE(jobs().empty());
        const uint64_t made = jobs().back();
        ending(job(made)->getAllTasks()[0]);
        drain();
        end(made);
        ticks(HexTaskManager::ERASE_DELAY_TICKS + 1);
    };
    // A walk that ends short of the item asks for the pick's abort.
    uint32_t abortTick = 0;
    const auto unreached = [&abortTick](uint64_t pick) {
        abortTick = now();
        EventHandler::addEvent(HexEvent::makeTaskAbortRequestEvent(pick));
    };
    jobFor(outOfReach, unreached);
    // A deleted item's pick asks for it too, but nothing lies there any more.
    jobFor(deleted, [&](uint64_t pick) {
        deleted->setProperty(HexItem::VALID, 0);
        EventHandler::addEvent(HexEvent::makeTaskAbortRequestEvent(pick));
    });
    // A pick given up for the citizen's sake (no room in its load) ends
    // failed without an abort.
    jobFor(heavy, [](uint64_t pick) {
        EventHandler::addEvent(HexEvent::makeTaskFinishedEvent(pick, 8800, CITY, TaskExecutor::TASK_FAILED));
    });
    EXPECT_TRUE(creator->getOpenJobs().empty());
    ASSERT_EQ(creator->getFailedItems().size(), 1u);
    const StockListCrawler::FailedItem& failed = creator->getFailedItems().begin()->second;
    EXPECT_EQ(creator->getFailedItems().begin()->first, outOfReach->getId());
    EXPECT_EQ(failed.tile, at(8, 8));
    EXPECT_EQ(failed.failures, 1);
    EXPECT_GE(failed.retryTick, abortTick + StockListCrawler::FAILED_PICK_PAUSE);
    EXPECT_LE(failed.retryTick, abortTick + StockListCrawler::FAILED_PICK_PAUSE + 1);

    creator->processCrawlerItem(outOfReach->getId(), 1);
    creator->processCrawlerItem(heavy->getId(), 2);
    EXPECT_EQ(creator->getKnownItems(), std::set<uint64_t>{heavy->getId()}) << "reported where it failed: left alone";
    // A withdrawn job aborts none of its picks: its items stay candidates.
    creator->setMaxOpenJobs(1);
    creator->createTasks();
    ticks(StockListCrawler::STALE_JOB_TICKS);
    creator->createTasks();
    drain();
    EXPECT_TRUE(creator->getOpenJobs().empty());
    EXPECT_EQ(creator->getFailedItems().size(), 1u);

    // After the pause it is tried again; failing again, it waits twice as long.
    runUntil(creator->getFailedItems().at(outOfReach->getId()).retryTick);
    jobFor(outOfReach, unreached);
    const StockListCrawler::FailedItem& again = creator->getFailedItems().at(outOfReach->getId());
    EXPECT_EQ(again.failures, 2);
    EXPECT_GE(again.retryTick, abortTick + 2 * StockListCrawler::FAILED_PICK_PAUSE);
    EXPECT_LE(again.retryTick, abortTick + 2 * StockListCrawler::FAILED_PICK_PAUSE + 1);
    creator->processCrawlerItem(outOfReach->getId(), 1);
    EXPECT_FALSE(creator->getKnownItems().contains(outOfReach->getId()));

    // Moved elsewhere (a creature got to it after all), it is a candidate again.
    mover->moveItem(outOfReach->getId(), outOfReach->getProperty(HexItem::CURRENT_STACK_SIZE), at(9, 8), 0);
    drain();
    creator->processCrawlerItem(outOfReach->getId(), 1);
    EXPECT_TRUE(creator->getKnownItems().contains(outOfReach->getId()));
    EXPECT_TRUE(creator->getFailedItems().empty());
}

TEST_F(StockListCrawlerTest, ACrawlOfTheCityFeedsTheCreatorThroughItsSubscription) {
    auto creator = make();
    HexItem* a = itemOn("apple", at(6, 5));
    HexItem* stocked = itemOn("apple", at(1, 1));
    crawlAndDeliver(city);
    EXPECT_TRUE(creator->getKnownItems().contains(a->getId()));
    EXPECT_FALSE(creator->getKnownItems().contains(stocked->getId()));
}

TEST_F(StockListCrawlerTest, PassesComeEveryTwoHundredTicksWhetherOrNotTheConditionsHold) {
    const uint32_t built = now();
    auto creator = make();
    countPasses(*creator, false);
    int secondAsked = 0;
    creator->conditions.push_back([&secondAsked] {
        ++secondAsked;
        return true;
    });
    HexItem* a = itemOn("apple", at(8, 8));
    creator->processCrawlerItem(a->getId(), 1);
    ticks(200 * 3);
    ASSERT_GE(passTicks.size(), 3u);
    EXPECT_GE(passTicks[0], built + 1);
    EXPECT_LE(passTicks[0], built + 200);
    EXPECT_EQ(passTicks[1], passTicks[0] + 200);
    EXPECT_EQ(passTicks[2], passTicks[1] + 200);
    EXPECT_EQ(secondAsked, 0) << "the first failing condition ends the check";
    EXPECT_TRUE(jobs().empty());
    EXPECT_EQ(creator->getKnownItems().size(), 1u) << "the candidate waits";
}

TEST_F(StockListCrawlerTest, APassMakesOneJobAndADestroyedCreatorHearsNothingMore) {
    auto creator = make();
    countPasses(*creator);
    HexItem* a = itemOn("apple", at(8, 8));
    HexItem* wheat = itemOn("wheat", at(8, 12));
    creator->processCrawlerItem(a->getId(), 1);
    creator->processCrawlerItem(wheat->getId(), 2);
    ticks(200);
    ASSERT_EQ(passTicks.size(), 1u);
    EXPECT_EQ(jobs().size(), 1u) << "one job per pass";

    const uint64_t made = jobs()[0];
    creator.reset();
    ticks(400);
    EXPECT_EQ(passTicks.size(), 1u);
    EXPECT_EQ(jobs(), std::vector<uint64_t>{made}) << "its tasks stay in the pool";
    end(made); // no creator left to tell
    crawlAndDeliver(city);
}

} // namespace

namespace {

TEST_F(StockListCrawlerTest, NoJobIsMadeBeforeTheWaypointGraphIsLinkedAndTheItemsWaitForIt) {
    auto creator = make();
    EXPECT_TRUE(creator->routesLinked()) << "a world without waypoints waits for nothing";
    bool linked = false;
    creator->routesLinked = [&linked] { return linked; };
    HexItem* a = itemOn("apple", at(8, 8));
    creator->processCrawlerItem(a->getId(), 1);
    creator->createTasks();
    ticks(400);
    EXPECT_TRUE(jobs().empty()) << "a walk beyond a local search would fail for want of a route";
    EXPECT_EQ(creator->getKnownItems().size(), 1u) << "the item is still a candidate";
    EXPECT_TRUE(creator->getFailedItems().empty()) << "nothing was tried, so nothing failed";

    linked = true;
    creator->createTasks();
    ASSERT_EQ(jobs().size(), 1u);
    EXPECT_EQ(subtask<HexPickItemTask>(jobs()[0], 0)->itemId, a->getId());
}

} // namespace
