/*
 * Exercises the pool where a city's open tasks wait until a citizen asks for one. Tasks are
 * created in the world's task manager and then filed by id; the pool sorts them into super hex
 * cells, or keeps them apart when they have no position. A request searches the asker's cell, then
 * ring after ring, and the full search ends with the placeless tasks; whatever is handed out
 * leaves the pool. Announcements and erasures travel as events, so drain() has to run before their
 * effect is checked.
 */
#include "TaskWorldFixture.h"

#include "random/HexRandom.h"
#include "tasks/HexCityTaskManager.h"
#include "tasks/city_tasks/TaskCreator.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using task_world::PlacedTask;
using task_world::TaskWorldTest;

// Must not be 0, as a pool for city 0 is a placeholder that keeps nothing.
constexpr uint64_t CITY = 9100;
constexpr uint64_t HAUL = 11;
constexpr uint64_t BUILD = 12;

class HexCityTaskManagerTest : public TaskWorldTest {
protected:
    void SetUp() override {
        TaskWorldTest::SetUp();
        pool = std::make_unique<HexCityTaskManager>(&world, CITY);
        HexRandom::seed(7);
    }
    void TearDown() override {
        // The pool was built on the world, so it goes before the base class takes its own parts
        // down.
        pool.reset();
        TaskWorldTest::TearDown();
    }
    uint64_t file(uint64_t taskClass, std::optional<HexCoord> pos) {
        // The task has to exist before the pool is given its id. Without a position it is filed as
        // placeless.
        const uint64_t id = add<PlacedTask>(taskClass, CITY, pos);
        pool->addTask(id);
        return id;
    }
    // A column of the cell, a few steps off its centre.
    static HexCoord inCell(HexCoord2d cell) {
        // The offset keeps the column inside the cell yet off its centre, so the searches do not
        // lean on exact centres.
        const HexCoord2d centre = HexCityTaskManager::superHexGridToWorld(cell);
        return HexCoord(centre.q + 2, centre.r - 1, 3);
    }

    std::unique_ptr<HexCityTaskManager> pool;
};

TEST(HexCityTaskManagerCellTest, ColumnsMapToTheirSuperHexCell) {
    // Steps between cells add up: (11, 10) leads to cell (1, 0) and (-10, 21) to (0, 1), so their
    // sum (1, 31) lies in (1, 1). Both functions must agree on each column.
    const std::vector<std::pair<HexCoord, HexCoord2d>> cases = {
        {HexCoord(0, 0, 0), HexCoord2d(0, 0)},     {HexCoord(11, 10, 5), HexCoord2d(1, 0)},
        {HexCoord(-10, 21, 0), HexCoord2d(0, 1)},  {HexCoord(5, 5, 0), HexCoord2d(0, 0)},
        {HexCoord(-11, -10, 0), HexCoord2d(-1, 0)}, {HexCoord(1, 31, 0), HexCoord2d(1, 1)}};
    for (const auto& [column, cell] : cases) {
        EXPECT_EQ(HexCityTaskManager::calculateCoordCell(column), cell) << column.toStr();
        EXPECT_EQ(HexCityTaskManager::worldToSuperHexGrid(column), cell) << column.toStr();
    }
    // Goes from cell to centre and back for 81 cells, negative ones included, where rounding
    // toward zero could pick a neighbour.
    for (int32_t a = -4; a <= 4; ++a) {
        for (int32_t b = -4; b <= 4; ++b) {
            const HexCoord2d centre = HexCityTaskManager::superHexGridToWorld(HexCoord2d(a, b));
            EXPECT_EQ(HexCityTaskManager::calculateCoordCell(HexCoord(centre.q, centre.r, 0)), HexCoord2d(a, b));
        }
    }
}

TEST_F(HexCityTaskManagerTest, AFiledTaskIsAnnouncedForTheCityAndCountedOnce) {
    // Collecting starts before the first task is filed, so that no announcement is missed.
    std::vector<std::unique_ptr<HexEvent>>& assigned = collect(HexEvent::TASK_ASSIGNED_EVENT);
    const uint64_t placed = file(HAUL, HexCoord(11, 10, 1));
    const uint64_t placeless = file(HAUL, std::nullopt);
    drain();
    ASSERT_EQ(assigned.size(), 2u);
    EXPECT_EQ(assigned[0]->getValue<uint64_t>(HexEvent::TASK_ID), placed);
    EXPECT_EQ(assigned[0]->getValue<uint64_t>(HexEvent::CREATURE_ID), 0u);
    EXPECT_EQ(assigned[0]->getValue<uint64_t>(HexEvent::CITY_ID), CITY);
    EXPECT_EQ(pool->getTaskCell(placed), HexCoord2d(1, 0));
    EXPECT_EQ(pool->getTaskCell(placeless), HexCityTaskManager::NO_CELL);
    EXPECT_EQ(pool->getAllAvailableTasks(), (std::vector<uint64_t>{placed, placeless}));
    pool->addTask(placed);
    EXPECT_EQ(pool->getNumAvailableTasks(), 2);
}

TEST_F(HexCityTaskManagerTest, TheSearchRadiusCountsRingsOfCells) {
    const HexCoord citizen = inCell(HexCoord2d(0, 0));
    const uint64_t near = file(HAUL, inCell(HexCoord2d(1, 0)));
    // Up to 9 only the asker's own cell is searched; 10 is the first distance that takes in the
    // ring around it.
    for (int maxDistance = 1; maxDistance <= 9; ++maxDistance) {
        EXPECT_EQ(pool->getAvailableTask({HAUL}, citizen, maxDistance), 0u) << maxDistance;
    }
    EXPECT_EQ(pool->getAvailableTask({HAUL}, citizen, 10), near);
    const uint64_t own = file(HAUL, citizen + HexCoord(3, 0, 0));
    EXPECT_EQ(pool->getAvailableTask({HAUL}, citizen, 1), own);
    // Beyond 19 rings nothing is found, whatever the distance asked.
    file(HAUL, inCell(HexCoord2d(20, 0)));
    EXPECT_EQ(pool->getAvailableTask({HAUL}, citizen, 100000), 0u);
    EXPECT_EQ(pool->getAvailableTaskFromCells({HAUL}, citizen, 0), 0u);
    // Asked for from its own cell the task is found, so the misses above come from the distance
    // and not from the filing.
    EXPECT_NE(pool->getAvailableTaskFromCells({HAUL}, inCell(HexCoord2d(20, 0)), 1), 0u);
}

TEST_F(HexCityTaskManagerTest, WithinACellTheCallersClassOrderThenTheOldestTaskWins) {
    const HexCoord citizen = inCell(HexCoord2d(2, -1));
    // The BUILD task is the oldest but comes last, as the asker's list names HAUL first; age
    // decides only between the two HAUL tasks. Each answer also takes the task out, so the fourth
    // call gets 0, which means no task.
    const uint64_t build1 = file(BUILD, citizen);
    const uint64_t haul1 = file(HAUL, citizen);
    const uint64_t haul2 = file(HAUL, citizen);
    EXPECT_EQ(pool->getAvailableTask({HAUL, BUILD}, citizen, 5), haul1);
    EXPECT_EQ(pool->getAvailableTask({HAUL, BUILD}, citizen, 5), haul2);
    EXPECT_EQ(pool->getAvailableTask({HAUL, BUILD}, citizen, 5), build1);
    EXPECT_EQ(pool->getAvailableTask({HAUL, BUILD}, citizen, 5), 0u);
    EXPECT_EQ(pool->getAvailableTask({}, citizen), 0u);
}

TEST_F(HexCityTaskManagerTest, ANearerRingWinsOverAnOlderTaskFurtherOff) {
    const HexCoord citizen = inCell(HexCoord2d(0, 0));
    const uint64_t far = file(HAUL, inCell(HexCoord2d(-3, 1)));
    const uint64_t near = file(HAUL, inCell(HexCoord2d(0, -1)));
    EXPECT_EQ(pool->getAvailableTask({HAUL}, citizen), near);
    EXPECT_EQ(pool->getAvailableTask({HAUL}, citizen), far);
}

TEST_F(HexCityTaskManagerTest, ATaskTheFilterRefusesIsPassedOverAndStaysForTheNextAsker) {
    const HexCoord citizen = inCell(HexCoord2d(0, 0));
    const uint64_t refusedHere = file(HAUL, citizen);
    const uint64_t acceptedHere = file(HAUL, citizen);
    const uint64_t build = file(BUILD, citizen);
    const uint64_t refusedPlaceless = file(HAUL, std::nullopt);
    const uint64_t acceptedPlaceless = file(HAUL, std::nullopt);
    const uint64_t acceptedFar = file(HAUL, inCell(HexCoord2d(4, -2)));
    const std::set<uint64_t> refused = {refusedHere, refusedPlaceless};
    const HexCityTaskManager::TaskFilter accepts = [&](uint64_t id) { return refused.count(id) == 0; };
    // The oldest accepted task of the first class, the same cell searched on
    // for the next class, then further rings, then the placeless tasks.
    EXPECT_EQ(pool->getAvailableTask({HAUL, BUILD}, citizen, 5, accepts), acceptedHere);
    // refusedHere is still the oldest HAUL task in the cell, yet it must not block the BUILD task
    // behind it.
    EXPECT_EQ(pool->getAvailableTask({HAUL, BUILD}, citizen, 5, accepts), build);
    // A distance of 5 stays within the cell, so neither the task four rings off nor the accepted
    // placeless one is offered.
    EXPECT_EQ(pool->getAvailableTask({HAUL, BUILD}, citizen, 5, accepts), 0u);
    EXPECT_EQ(pool->getAvailableTask({HAUL}, citizen, accepts), acceptedFar);
    EXPECT_EQ(pool->getAvailableTask({HAUL}, citizen, accepts), acceptedPlaceless);
    EXPECT_EQ(pool->getAvailableTask({HAUL}, citizen, accepts), 0u);
    // What was passed over is still filed, in its place, for an asker without the filter.
    EXPECT_EQ(pool->getAllAvailableTasks(), (std::vector<uint64_t>{refusedHere, refusedPlaceless}));
    EXPECT_EQ(pool->getTaskCell(refusedHere), HexCoord2d(0, 0));
    EXPECT_EQ(pool->getAvailableTask({HAUL}, citizen), refusedHere);
    EXPECT_EQ(pool->getAvailableTask({HAUL}, citizen), refusedPlaceless);
}

TEST_F(HexCityTaskManagerTest, APlacelessTaskComesOnlyFromTheFullSearchAfterEveryRing) {
    const HexCoord citizen = inCell(HexCoord2d(0, 0));
    const uint64_t placeless = file(HAUL, std::nullopt);
    // Even a distance of 1000 leaves placeless tasks out; the overload without a distance is the
    // one that offers them.
    EXPECT_EQ(pool->getAvailableTask({HAUL}, citizen, 1000), 0u);
    // Cell (15, 3) is in ring 15 + 3 = 18, inside the limit of 19, so even a task this far off
    // comes before a placeless one.
    const uint64_t placed = file(HAUL, inCell(HexCoord2d(15, 3)));
    EXPECT_EQ(pool->getAvailableTask({HAUL}, citizen), placed);
    EXPECT_EQ(pool->getAvailableTask({BUILD}, citizen), 0u);
    EXPECT_EQ(pool->getAvailableTask({BUILD, HAUL}, citizen), placeless);
    EXPECT_EQ(pool->getNumAvailableTasks(), 0);
}

TEST_F(HexCityTaskManagerTest, AnErasedOpenTaskLeavesThePoolAndATakenOneIsForgotten) {
    const HexCoord citizen = inCell(HexCoord2d(1, 1));
    const uint64_t taken = file(HAUL, citizen);
    const uint64_t placed = file(HAUL, citizen);
    const uint64_t placeless = file(BUILD, std::nullopt);
    ASSERT_EQ(pool->getNumAvailableTasks(), 3);
    ASSERT_EQ(pool->getAvailableTask({HAUL}, citizen, 1), taken);
    EXPECT_EQ(pool->getNumAvailableTasks(), 2);
    EXPECT_EQ(pool->getTaskCell(taken), HexCityTaskManager::NO_CELL);
    EXPECT_EQ(pool->getAllAvailableTasks(), (std::vector<uint64_t>{placed, placeless}));
    // The pool forgot this task when it was handed out, so its erasure must change nothing for the
    // two still open.
    tasks->removeTask(taken);
    drain();
    EXPECT_EQ(pool->getAllAvailableTasks(), (std::vector<uint64_t>{placed, placeless}));
    tasks->removeTask(placed);
    tasks->removeTask(placeless);
    drain();
    EXPECT_TRUE(pool->getAllAvailableTasks().empty());
    EXPECT_EQ(pool->getTaskCell(placed), HexCityTaskManager::NO_CELL);
}

TEST_F(HexCityTaskManagerTest, RemoveAllTasksEndsTheOpenTasksOfAReplacedPool) {
    const HexCoord citizen = inCell(HexCoord2d(0, 0));
    const uint64_t taken = file(HAUL, citizen);
    const uint64_t open = file(HAUL, citizen);
    const uint64_t placeless = file(BUILD, std::nullopt);
    // The taken task is out of the pool's hands, so removeAllTasks must not end it: two erasures
    // are expected, not three.
    ASSERT_EQ(pool->getAvailableTask({HAUL}, citizen, 1), taken);
    std::vector<std::unique_ptr<HexEvent>>& erased = collect(HexEvent::TASK_ERASED_EVENT);
    pool->removeAllTasks();
    drain();
    EXPECT_EQ(pool->getNumAvailableTasks(), 0);
    ASSERT_EQ(erased.size(), 2u);
    EXPECT_EQ(erased[0]->getValue<uint64_t>(HexEvent::TASK_ID), open);
    EXPECT_EQ(erased[1]->getValue<uint64_t>(HexEvent::TASK_ID), placeless);
}

TEST_F(HexCityTaskManagerTest, ThePlaceholderPoolKeepsNothing) {
    HexCityTaskManager placeholder(&world, 0);
    std::vector<std::unique_ptr<HexEvent>>& erased = collect(HexEvent::TASK_ERASED_EVENT);
    const uint64_t id = add<PlacedTask>(HAUL, 0, std::nullopt);
    // The pool for city 0 ends the task instead of filing it, which the erasure event shows.
    placeholder.addTask(id);
    drain();
    EXPECT_EQ(placeholder.getNumAvailableTasks(), 0);
    ASSERT_EQ(erased.size(), 1u);
    EXPECT_EQ(erased[0]->getValue<uint64_t>(HexEvent::TASK_ID), id);
}

} // namespace
