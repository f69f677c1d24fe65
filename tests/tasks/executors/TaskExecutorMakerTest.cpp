// The executor maker gives every task kind its executor, and a task without a
// kind a plain executor that never reports.
#include "ExecutorWorldFixture.h"

#include "tasks/executors/CraftExecutor.h"
#include "tasks/executors/DropItemsExecutor.h"
#include "tasks/executors/FreeInventoryExecutor.h"
#include "tasks/executors/KillCreaturesExecutor.h"
#include "tasks/executors/MultiTaskExecutor.h"
#include "tasks/executors/PickItemWithAbilityExecutor.h"
#include "tasks/executors/PickItemsExecutor.h"
#include "tasks/executors/StockItemsExecutor.h"
#include "tasks/executors/UseAbilityTypeOnCreatureExecutor.h"
#include "tasks/executors/UseAbilityTypeOnItemExecutor.h"
#include "tasks/executors/UseAbilityTypeOnTerrainExecutor.h"
#include "tasks/executors/UseItemExecutor.h"
#include "tasks/executors/UseItemOnTerrainExecutor.h"
#include "tasks/executors/UseTileExecutor.h"
#include "tasks/task_types/HexCraftTask.h"
#include "tasks/task_types/HexDropItemsTask.h"
#include "tasks/task_types/HexFreeInventoryTask.h"
#include "tasks/task_types/HexKillCreaturesTask.h"
#include "tasks/task_types/HexMultiTask.h"
#include "tasks/task_types/HexPickItemTask.h"
#include "tasks/task_types/HexPickItemWithAbilityTask.h"
#include "tasks/task_types/HexStockItemTask.h"
#include "tasks/task_types/HexUseAbilityTypeOnCreatureTask.h"
#include "tasks/task_types/HexUseAbilityTypeOnItemTask.h"
#include "tasks/task_types/HexUseAbilityTypeOnTerrainTask.h"
#include "tasks/task_types/HexUseItemOnTerrainTask.h"
#include "tasks/task_types/HexUseItemTask.h"
#include "tasks/task_types/HexUseTileTask.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using executor_world::CITY;
using executor_world::ExecutorWorldTest;

// Adds nothing to the shared fixture; it just gives these tests a suite name of their own.
class TaskExecutorMakerTest : public ExecutorWorldTest {};

// Accepts the named class and classes derived from it, and gives false for a null pointer. The
// cases below use its instances as plain function values.
template <typename Executor>
bool is(const TaskExecutor* executor) {
    return dynamic_cast<const Executor*>(executor) != nullptr;
}

// Goes through one table row per task kind: make the task, register it, let the maker build its
// executor, then compare the class and the three ids.
TEST_F(TaskExecutorMakerTest, EveryTaskKindGetsItsExecutor) {
    // One real item on the ground serves all the item rows; the tasks only need its id.
    const uint64_t item = makeOn("bread", HexCoord(9, 9, 1))->getId();
    const HexCoord tile(6, 5, 1);
    struct Case {
        HexTask::TaskType type;
        // A factory and not a finished task: a `unique_ptr` cannot be copied out of an initializer
        // list, and this way a task comes into being only when its row runs.
        std::function<std::unique_ptr<HexTask>()> task;
        std::function<bool(const TaskExecutor*)> check;
    };
    // The executors are built but not started here, so the rows may name a creature 5300 that this
    // test does not add, or an ability type 1 that nobody looks up.
    const std::vector<Case> cases = {
        {HexTask::MULTI_TASK, [&] { return std::make_unique<HexMultiTask>(0, CITY, &world, false); },
         is<MultiTaskExecutor>},
        {HexTask::PICK_ITEM, [&] { return std::make_unique<HexPickItemTask>(0, CITY, item, 1, &world); },
         is<PickItemsExecutor>},
        {HexTask::DROP_ITEM, [&] { return std::make_unique<HexDropItemsTask>(0, CITY, item, 1, tile, &world); },
         is<DropItemsExecutor>},
        {HexTask::STOCK_ITEM, [&] { return std::make_unique<HexStockItemTask>(0, CITY, item, 1, &world); },
         is<StockItemsExecutor>},
        {HexTask::USE_ITEM, [&] { return std::make_unique<HexUseItemTask>(0, CITY, item, &world); },
         is<UseItemExecutor>},
        {HexTask::USE_ITEM_ON_TERRAIN,
         [&] { return std::make_unique<HexUseItemOnTerrainTask>(0, CITY, item, tile, &world); },
         is<UseItemOnTerrainExecutor>},
        {HexTask::PICK_ITEM_WITH_ABILITY,
         [&] { return std::make_unique<HexPickItemWithAbilityTask>(0, CITY, 1, &world); },
         is<PickItemWithAbilityExecutor>},
        {HexTask::USE_ABILITY_TYPE_ON_TERRAIN,
         [&] { return std::make_unique<HexUseAbilityTypeOnTerrainTask>(0, CITY, 1, tile, &world); },
         is<UseAbilityTypeOnTerrainExecutor>},
        {HexTask::USE_ABILITY_TYPE_ON_ITEM,
         [&] { return std::make_unique<HexUseAbilityTypeOnItemTask>(0, CITY, 1, item, &world); },
         is<UseAbilityTypeOnItemExecutor>},
        {HexTask::USE_ABILITY_TYPE_ON_CREATURE,
         [&] { return std::make_unique<HexUseAbilityTypeOnCreatureTask>(0, CITY, 1, 5300, &world); },
         is<UseAbilityTypeOnCreatureExecutor>},
        {HexTask::USE_TILE, [&] { return std::make_unique<HexUseTileTask>(0, CITY, tile, &world); },
         is<UseTileExecutor>},
        {HexTask::KILL_CREATURES, [&] { return std::make_unique<HexKillCreaturesTask>(0, CITY, 5300, &world); },
         is<KillCreaturesExecutor>},
        {HexTask::CRAFT_ITEM, [&] { return std::make_unique<HexCraftTask>(0, CITY, 0, 0, 0, &world); },
         is<CraftExecutor>},
        {HexTask::FREE_INVENTORY, [&] { return std::make_unique<HexFreeInventoryTask>(0, CITY, 0, &world); },
         is<FreeInventoryExecutor>},
    };
    // The number guards the table against a lost row. It is not derived from the enum, so a new
    // kind needs both a row and a new count here.
    ASSERT_EQ(cases.size(), 14u);
    for (const Case& each : cases) {
        // Names the kind in a failure message, since the checks below are the same lines for all
        // rows.
        SCOPED_TRACE(HexTask::taskTypeToString(each.type));
        std::unique_ptr<HexTask> task = each.task();
        // Checks the row itself first: a task of another kind would make the executor check
        // meaningless.
        ASSERT_EQ(task->getTaskType(), each.type);
        // The tasks are made with id 0, so the id to work with is the one `add` returns. The task
        // has been moved away and must not be used after this.
        const uint64_t id = add(std::move(task));
        const TaskExecutor* built = build(id);
        EXPECT_TRUE(each.check(built));
        EXPECT_EQ(built->getTaskId(), id);
        EXPECT_EQ(built->getCreatureId(), executor_world::WORKER);
        // `build` is given the task id alone, so the city must have been taken from the task.
        EXPECT_EQ(built->getCityId(), CITY);
    }
}

TEST_F(TaskExecutorMakerTest, ATaskWithoutAKindGetsAPlainExecutorThatNeverReports) {
    // An id the task manager does not hold: its placeholder is of no kind.
    TaskExecutor* plain = build(987654321);
    // `typeid` on the dereferenced pointer gives the exact class. The `is` helper would not do,
    // because a derived executor also passes a cast to its base.
    EXPECT_EQ(typeid(*plain), typeid(TaskExecutor));
    plain->start();
    // Fifty ticks are five times the ten-tick step after which the using executors report, so a
    // late report would be seen.
    serverTicks(50);
    EXPECT_TRUE(reports.empty());
}

TEST_F(TaskExecutorMakerTest, TheMakerDoesNotStartTheExecutor) {
    // The tile is within the worker's reach from where it stands, so the silence below comes from
    // the missing start and not from a walk.
    const uint64_t id = add(std::make_unique<HexUseTileTask>(0, CITY, HexCoord(6, 5, 1), &world));
    build(id);
    serverTicks(30);
    // `sent` looks through what has been collected, so the requests have to be gathered before it
    // is asked.
    collectRequests();
    EXPECT_TRUE(sent(HexEvent::TILE_USE_REQUEST_EVENT).empty());
    EXPECT_TRUE(reports.empty());
    // The same executor acts as soon as it is started, without a server tick. This shows that the
    // start was all that was lacking.
    executor->start();
    drain();
    collectRequests();
    EXPECT_EQ(sent(HexEvent::TILE_USE_REQUEST_EVENT).size(), 1u);
}

} // namespace
