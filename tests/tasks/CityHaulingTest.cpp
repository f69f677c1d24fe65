// Harvested seed and wheat brought into a city's stock by its citizens, on a
// small flat city: the stock creators' jobs, the city pool and the citizens'
// city task behaviour together. A citizen whose load is full (a craftsman
// holding its hatchet, a hauler stuck with what it could not stock) stands
// nearest to the harvest; it must leave the jobs to one who can carry them,
// instead of taking each job and failing it within a tick.
#include "tasks/executors/ExecutorWorldFixture.h"

#include "HexStringLibrary.h"
#include "behavior/behaviors/BehaviorExecuteCityTasks.h"
#include "behavior/jobs/HexJobLibrary.h"
#include "behavior/jobs/HexJobManager.h"
#include "items/HexItemListLibrary.h"
#include "tasks/HexCityTaskManager.h"
#include "tasks/city_tasks/StockListCrawler.h"
#include "tasks/executors/TaskExecutorMaker.h"
#include "tasks/task_types/HexFreeInventoryTask.h"
#include "tasks/task_types/HexMultiTask.h"
#include "tasks/task_types/HexPickItemTask.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using executor_world::CITY;
using executor_world::ExecutorWorldTest;
using executor_world::WORKER;

constexpr uint64_t HAULER = 5300;
constexpr uint64_t ROOMY = 5400;

class CityHaulingTest : public ExecutorWorldTest {
protected:
    void SetUp() override {
        ExecutorWorldTest::SetUp();
        stocking = HexStringLibrary::getInstance()->addString("STOCKING");
        pool = std::make_unique<HexCityTaskManager>(&world, CITY);
        // The loaded citizen, beside the harvest: a hatchet and a bag that
        // take its whole load, as a craftsman's tool does.
        setEffective(worker, HexCreature::MAX_STAMINA, 30);
        makeIn("copper_hatchet", inventory, 1);
        makeIn("leather_bag", inventory, 3);
        drain();
        setEffective(worker, HexCreature::BLOCKED_STAMINA, 30);
        // A hauler with its hands free, further off.
        hauler = addWorker(HAULER, farOff);
        world.getCityInhabitantTracker()->addInhabitant(HAULER, CITY, 0);
        const uint64_t haulerJob = HexJobLibrary::getInstance()->getJobId("hauler");
        world.getJobManager()->setCreatureJob(WORKER, haulerJob);
        world.getJobManager()->setCreatureJob(HAULER, haulerJob);
        assigned = std::make_unique<flat_world::EventRecorder>(
            std::vector<HexEvent::EventType>{HexEvent::TASK_ASSIGNED_EVENT});
        drain();
    }
    void TearDown() override {
        behaviors.clear();
        assigned.reset();
        pool.reset();
        ExecutorWorldTest::TearDown();
    }

    // The stock creator of one item type, owned by the pool; it knows the
    // item as the city's crawler would report it.
    StockListCrawler& stockCreator(const std::string& type, const HexItem* lying) {
        const uint64_t list = HexItemListLibrary::getInstance()->addItemList({item_world::itemType(type)});
        auto creator = std::make_unique<StockListCrawler>(list, false, stocking, &world, CITY, pool.get());
        StockListCrawler& raw = *creator;
        pool->addTaskCreator(std::move(creator));
        raw.processCrawlerItem(lying->getId(), 1);
        return raw;
    }
    // The city task behaviour of a citizen, running (as its brain would run
    // it) and told its city.
    BehaviorExecuteCityTasks& citizen(uint64_t id) {
        auto behavior = std::make_unique<BehaviorExecuteCityTasks>(&world, -1);
        behavior->setCityTaskPoolLookup([this](uint64_t cityId) { return cityId == CITY ? pool.get() : nullptr; });
        behavior->initialize(id, [](unsigned long long, int) {});
        behavior->start();
        EventHandler::addEvent(HexEvent::makeCityAssignedEvent(id, CITY));
        drain();
        behaviors.push_back(std::move(behavior));
        return *behaviors.back();
    }
    // The tasks handed to creatures, with the creature, in order.
    std::vector<std::pair<uint64_t, uint64_t>> handedOut() {
        std::vector<std::pair<uint64_t, uint64_t>> found;
        for (const flat_world::Recorded& entry : assigned->take()) {
            const auto creature = entry.event->getValue<uint64_t>(HexEvent::CREATURE_ID);
            if (creature != 0) found.emplace_back(entry.event->getValue<uint64_t>(HexEvent::TASK_ID), creature);
        }
        return found;
    }
    // Units of the type lying on the tile.
    int32_t unitsOn(const HexCoord& tile, const std::string& type) {
        int32_t units = 0;
        for (uint64_t id : itemsAt(tile)) {
            const HexItem* item = world.getItem(id);
            if (static_cast<uint64_t>(item->getProperty(HexItem::TYPE)) == item_world::itemType(type)) {
                units += stackOf(item);
            }
        }
        return units;
    }

    const HexCoord harvest{6, 5, 1};  // beside the loaded citizen
    const HexCoord farOff{14, 9, 1};  // where the hauler stands
    const HexCoord seedStock{9, 12, 1};
    const HexCoord wheatStock{10, 12, 1};
    uint64_t stocking = 0;
    HexCreature* hauler = nullptr;
    std::unique_ptr<HexCityTaskManager> pool;
    std::vector<std::unique_ptr<BehaviorExecuteCityTasks>> behaviors;
    std::unique_ptr<flat_world::EventRecorder> assigned;
};

TEST_F(CityHaulingTest, ALoadedCitizenLeavesAPickJobToACitizenWhoCanCarryIt) {
    HexItem* seed = makeOn("wheat_seed", harvest, 2);
    drain();
    stockCreator("wheat_seed", seed).createTasks();
    ASSERT_EQ(pool->getNumAvailableTasks(), 1);
    const uint64_t job = pool->getAllAvailableTasks().front();
    EXPECT_FALSE(TaskExecutorMaker::canBegin(job, WORKER, &world));
    EXPECT_TRUE(TaskExecutorMaker::canBegin(job, HAULER, &world));

    BehaviorExecuteCityTasks& loaded = citizen(WORKER);
    EXPECT_EQ(loaded.getCurrentTaskId(), 0u);
    EXPECT_EQ(pool->getAllAvailableTasks(), std::vector<uint64_t>{job}) << "the job stays in the pool";

    // A job that frees the load before it picks is the loaded citizen's to
    // take: its first step asks nothing of the load. Found at the re-check.
    auto craft = std::make_unique<HexMultiTask>(stocking, CITY, &world, true);
    craft->addTask(add(std::make_unique<HexFreeInventoryTask>(stocking, CITY, 20, &world)));
    craft->addTask(add(std::make_unique<HexPickItemTask>(stocking, CITY, seed->getId(), 1, &world)));
    const uint64_t freeing = add(std::move(craft));
    pool->addTask(freeing);
    drain();
    EXPECT_TRUE(TaskExecutorMaker::canBegin(freeing, WORKER, &world));
    serverTicks(211);
    BehaviorExecuteCityTasks& free = citizen(HAULER);
    EXPECT_EQ(free.getCurrentTaskId(), job);
    using Handed = std::vector<std::pair<uint64_t, uint64_t>>;
    EXPECT_EQ(handedOut(), (Handed{{freeing, WORKER}, {job, HAULER}}));
}

// A job of several picks used to go to whoever could hold its first: the
// later picks then failed when the citizen's hands or load filled up. Now the
// whole job must fit: every pick a free place when it begins (its units then
// join a stack of their type carried or begun by an earlier pick, and the
// rest fill the place), the load every pick but the last whole and one unit
// of the last. A job that frees room first asks only for the places.
TEST_F(CityHaulingTest, AJobOfSeveralPicksGoesOnlyToACitizenWhoCanHoldThemAll) {
    const auto job = [this](const std::vector<const HexItem*>& items, bool freesRoom) {
        auto multi = std::make_unique<HexMultiTask>(stocking, CITY, &world, true);
        if (freesRoom) multi->addTask(add(std::make_unique<HexFreeInventoryTask>(stocking, CITY, 0, &world)));
        for (const HexItem* item : items) {
            multi->addTask(add(std::make_unique<HexPickItemTask>(
                stocking, CITY, item->getId(), item->getProperty(HexItem::CURRENT_STACK_SIZE), &world)));
        }
        return add(std::move(multi));
    };
    const uint64_t haulerInventory =
        static_cast<uint64_t>(hauler->getProperty(HexCreature::INVENTORY_ID, flat_world::EFFECTIVE));
    // Everything but a hand and a generic slot filled with seed.
    std::vector<HexItem*> fillers;
    for (int32_t slot = 0; slot < container(haulerInventory)->getNumSlots(); ++slot) {
        if (slot != 2 && slot != 6) fillers.push_back(makeIn("wheat_seed", haulerInventory, slot, 1));
    }
    HexItem* cleaver = makeOn("meat_cleaver", HexCoord(13, 9, 1));
    HexItem* otherCleaver = makeOn("meat_cleaver", HexCoord(12, 9, 1));
    HexItem* thirdCleaver = makeOn("meat_cleaver", HexCoord(12, 10, 1));
    HexItem* wheat = makeOn("wheat", HexCoord(13, 10, 1), 10);
    HexItem* moreWheat = makeOn("wheat", HexCoord(13, 11, 1), 10);
    drain();

    EXPECT_TRUE(TaskExecutorMaker::canBegin(job({cleaver, otherCleaver}, false), HAULER, &world))
        << "two free places for two cleavers";
    const uint64_t threeCleavers = job({cleaver, otherCleaver, thirdCleaver}, false);
    EXPECT_TRUE(TaskExecutorMaker::canBegin(job({cleaver}, false), HAULER, &world));
    EXPECT_FALSE(TaskExecutorMaker::canBegin(threeCleavers, HAULER, &world)) << "the third has no place";
    EXPECT_FALSE(TaskExecutorMaker::canBegin(job({cleaver, otherCleaver, thirdCleaver}, true), HAULER, &world))
        << "freeing the load frees no place";
    EXPECT_TRUE(TaskExecutorMaker::canBegin(job({wheat, moreWheat, cleaver}, false), HAULER, &world))
        << "the second wheat joins the first one's stack and leaves the last place to the cleaver";

    // The load: 100 stamina less what is blocked (the carried seed counts on
    // top of the base); the wheat stacks weigh 20.
    setEffective(hauler, HexCreature::BLOCKED_STAMINA, 0);
    const int32_t carried = hauler->getProperty(HexCreature::BLOCKED_STAMINA, flat_world::EFFECTIVE);
    setEffective(hauler, HexCreature::BLOCKED_STAMINA, 78 - carried);
    ASSERT_EQ(hauler->getProperty(HexCreature::BLOCKED_STAMINA, flat_world::EFFECTIVE), 78);
    EXPECT_TRUE(TaskExecutorMaker::canBegin(job({wheat, moreWheat}, false), HAULER, &world))
        << "the first stack whole and one unit of the second: 22";
    setEffective(hauler, HexCreature::BLOCKED_STAMINA, 79 - carried);
    EXPECT_FALSE(TaskExecutorMaker::canBegin(job({wheat, moreWheat}, false), HAULER, &world))
        << "the first stack would leave the second no unit";
    EXPECT_TRUE(TaskExecutorMaker::canBegin(job({wheat, moreWheat}, true), HAULER, &world))
        << "a job that frees room first is not asked for the load";
}

// A citizen with one free place took a job of two wheat stacks: the second
// would have joined the first one's stack, but a pick finds no free place
// and fails before it would merge. Over 400,000 ticks of a generated village
// this was the most common failed pick-up: a citizen with a tool in one hand
// and its job's first pick in the other failed every later pick of the job.
// The job waits for a citizen with a place for each pick.
TEST_F(CityHaulingTest, EveryPickOfAJobNeedsAFreePlaceThoughItsUnitsWouldJoinAStack) {
    city->getStockManager()->addStockTile(item_world::itemType("wheat"), wheatStock, true);
    const uint64_t haulerInventory =
        static_cast<uint64_t>(hauler->getProperty(HexCreature::INVENTORY_ID, flat_world::EFFECTIVE));
    for (int32_t slot = 0; slot < container(haulerInventory)->getNumSlots(); ++slot) {
        if (slot != 6) makeIn("wheat_seed", haulerInventory, slot, 1);
    }
    // A second hauler, further off, with its hands and slots free.
    addWorker(ROOMY, HexCoord(3, 12, 1));
    world.getCityInhabitantTracker()->addInhabitant(ROOMY, CITY, 0);
    world.getJobManager()->setCreatureJob(ROOMY, HexJobLibrary::getInstance()->getJobId("hauler"));
    HexItem* wheat = makeOn("wheat", HexCoord(13, 10, 1), 3);
    HexItem* moreWheat = makeOn("wheat", HexCoord(13, 11, 1), 3);
    drain();
    StockListCrawler& creator = stockCreator("wheat", wheat);
    creator.processCrawlerItem(moreWheat->getId(), 2);
    creator.createTasks();
    ASSERT_EQ(pool->getNumAvailableTasks(), 1);
    const uint64_t job = pool->getAllAvailableTasks().front();
    const auto& queued = static_cast<HexMultiTask*>(tasks->getTask(job))->getAllTasks();
    const std::vector<uint64_t> steps(queued.begin(), queued.end());
    ASSERT_EQ(steps.size(), 3u) << "two picks, a stocking";
    EXPECT_FALSE(TaskExecutorMaker::canBegin(job, HAULER, &world));
    EXPECT_TRUE(TaskExecutorMaker::canBegin(job, ROOMY, &world));

    flat_world::EventRecorder finished({HexEvent::TASK_FINISHED_EVENT});
    citizen(HAULER); // beside the wheat, and first to look
    citizen(ROOMY);
    for (int tick = 0; tick < 4000 && unitsOn(wheatStock, "wheat") < 6; ++tick) serverTick();
    EXPECT_EQ(unitsOn(wheatStock, "wheat"), 6);
    int failedPicks = 0;
    for (const flat_world::Recorded& entry : finished.take()) {
        const auto step = entry.event->getValue<uint64_t>(HexEvent::TASK_ID);
        const bool pick = step == steps[0] || step == steps[1];
        if (pick && entry.event->getValue<uint32_t>(HexEvent::TASK_RESULT) == TaskExecutor::TASK_FAILED) ++failedPicks;
    }
    EXPECT_EQ(failedPicks, 0);
    using Handed = std::vector<std::pair<uint64_t, uint64_t>>;
    EXPECT_EQ(handedOut(), (Handed{{job, ROOMY}}));
}

// A stocking job takes the items lying close to its first only as long as
// they weigh no more than one citizen's load together; the rest wait for the
// next job.
TEST_F(CityHaulingTest, AStockingJobHoldsNoMoreThanOneCitizensLoad) {
    std::vector<HexItem*> hides;
    for (int q = 5; q <= 9; ++q) hides.push_back(makeOn("leather", HexCoord(q, 9, 1), 1));
    drain();
    StockListCrawler& creator = stockCreator("leather", hides.front());
    for (size_t i = 1; i < hides.size(); ++i) {
        creator.processCrawlerItem(hides[i]->getId(), 1 + static_cast<int32_t>(i));
    }
    const auto picksOf = [this](uint64_t jobId) {
        int picks = 0;
        for (uint64_t step : static_cast<HexMultiTask*>(tasks->getTask(jobId))->getAllTasks()) {
            picks += tasks->getTask(step)->getTaskType() == HexTask::PICK_ITEM ? 1 : 0;
        }
        return picks;
    };
    creator.createTasks();
    ASSERT_EQ(pool->getNumAvailableTasks(), 1);
    const uint64_t first = pool->getAllAvailableTasks().front();
    EXPECT_EQ(picksOf(first), StockListCrawler::JOB_LOAD / 5);
    creator.createTasks();
    ASSERT_EQ(pool->getNumAvailableTasks(), 2);
    for (uint64_t jobId : pool->getAllAvailableTasks()) {
        if (jobId != first) {
            EXPECT_EQ(picksOf(jobId), 1) << "the fifth hide goes to the next job";
        }
    }
}

TEST_F(CityHaulingTest, HarvestedSeedAndWheatReachTheStockPastALoadedCitizen) {
    city->getStockManager()->addStockTile(item_world::itemType("wheat_seed"), seedStock, true);
    city->getStockManager()->addStockTile(item_world::itemType("wheat"), wheatStock, true);
    HexItem* seed = makeOn("wheat_seed", harvest, 2);
    HexItem* wheat = makeOn("wheat", harvest, 3);
    drain();
    const auto before = totals();
    stockCreator("wheat_seed", seed).createTasks();
    stockCreator("wheat", wheat).createTasks();
    ASSERT_EQ(pool->getNumAvailableTasks(), 2);

    // The loaded citizen looks first, and at every re-check after.
    citizen(WORKER);
    citizen(HAULER);
    for (int tick = 0; tick < 4000 && (unitsOn(seedStock, "wheat_seed") < 2 || unitsOn(wheatStock, "wheat") < 3);
         ++tick) {
        serverTick();
    }
    EXPECT_EQ(unitsOn(seedStock, "wheat_seed"), 2);
    EXPECT_EQ(unitsOn(wheatStock, "wheat"), 3);
    EXPECT_EQ(unitsOn(harvest, "wheat_seed") + unitsOn(harvest, "wheat"), 0);
    std::vector<uint64_t> takers;
    for (const auto& [task, creature] : handedOut()) takers.push_back(creature);
    EXPECT_EQ(takers, (std::vector<uint64_t>{HAULER, HAULER})) << "the loaded citizen took no job";
    EXPECT_EQ(totals(), before);
}

} // namespace
