/*
 * Chooses the executor class for a task by switching on the task's kind, and judges beforehand
 * whether a creature could begin the task at all. Both work from the world's task manager and keep
 * no state between calls. The judgement hands picks to PickItemsExecutor and kills to
 * KillCreaturesExecutor, so the rules about load and health stay with the executors that apply
 * them. For a multi task it looks at the current step first and then at the picks together.
 */
#include "tasks/executors/TaskExecutorMaker.h"

#include "HexWorld.h"
#include "tasks/HexTask.h"
#include "tasks/HexTaskManager.h"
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
#include "tasks/task_types/HexMultiTask.h"
#include "tasks/task_types/HexPickItemTask.h"

#include <vector>

namespace {

// The callback comes in by reference and is moved from only here. Each case of the switch returns
// at once, so it is moved once at most, and the fallback after the switch still finds it intact.
template <typename Executor>
std::unique_ptr<TaskExecutor> make(uint64_t taskId, uint64_t creatureId, uint64_t cityId, HexWorld* world,
                                   TaskExecutor::ResultCallback& callback) {
    return std::make_unique<Executor>(taskId, creatureId, cityId, world, std::move(callback));
}

} // namespace

std::unique_ptr<TaskExecutor> TaskExecutorMaker::makeTaskExecutor(uint64_t taskId, uint64_t creatureId,
                                                                  uint64_t cityId, HexWorld* world,
                                                                  TaskExecutor::ResultCallback resultCallback) {
    const HexTaskManager* tasks = world->getTaskManager();
    // The result of getTask is used without a null check, so an id the manager does not hold must
    // still yield a task object, one whose kind is NO_TASK.
    const HexTask::TaskType type = tasks != nullptr ? tasks->getTask(taskId)->getTaskType() : HexTask::NO_TASK;
    auto& cb = resultCallback;
    // A kind without a case here leaves the switch and gets the plain executor, which never
    // reports, so its task would hang. A new kind therefore needs its own case.
    switch (type) {
    case HexTask::MULTI_TASK: return make<MultiTaskExecutor>(taskId, creatureId, cityId, world, cb);
    case HexTask::PICK_ITEM: return make<PickItemsExecutor>(taskId, creatureId, cityId, world, cb);
    case HexTask::DROP_ITEM: return make<DropItemsExecutor>(taskId, creatureId, cityId, world, cb);
    case HexTask::STOCK_ITEM: return make<StockItemsExecutor>(taskId, creatureId, cityId, world, cb);
    case HexTask::USE_ITEM: return make<UseItemExecutor>(taskId, creatureId, cityId, world, cb);
    case HexTask::USE_ITEM_ON_TERRAIN: return make<UseItemOnTerrainExecutor>(taskId, creatureId, cityId, world, cb);
    case HexTask::PICK_ITEM_WITH_ABILITY:
        return make<PickItemWithAbilityExecutor>(taskId, creatureId, cityId, world, cb);
    case HexTask::USE_ABILITY_TYPE_ON_TERRAIN:
        return make<UseAbilityTypeOnTerrainExecutor>(taskId, creatureId, cityId, world, cb);
    case HexTask::USE_ABILITY_TYPE_ON_ITEM:
        return make<UseAbilityTypeOnItemExecutor>(taskId, creatureId, cityId, world, cb);
    case HexTask::USE_ABILITY_TYPE_ON_CREATURE:
        return make<UseAbilityTypeOnCreatureExecutor>(taskId, creatureId, cityId, world, cb);
    case HexTask::USE_TILE: return make<UseTileExecutor>(taskId, creatureId, cityId, world, cb);
    case HexTask::KILL_CREATURES: return make<KillCreaturesExecutor>(taskId, creatureId, cityId, world, cb);
    case HexTask::CRAFT_ITEM: return make<CraftExecutor>(taskId, creatureId, cityId, world, cb);
    case HexTask::FREE_INVENTORY: return make<FreeInventoryExecutor>(taskId, creatureId, cityId, world, cb);
    case HexTask::NO_TASK: break;
    }
    return std::make_unique<TaskExecutor>(taskId, creatureId, cityId, world, std::move(resultCallback));
}

// Calls itself for the current step of a multi task, and goes no deeper than that one level
// because a step that is itself a multi task is answered with true.
bool TaskExecutorMaker::canBegin(uint64_t taskId, uint64_t creatureId, HexWorld* world) {
    const HexTaskManager* tasks = world->getTaskManager();
    if (tasks == nullptr || !tasks->hasTask(taskId)) return true;
    const HexTask* task = tasks->getTask(taskId);
    if (const auto* multi = dynamic_cast<const HexMultiTask*>(task)) {
        // Multi tasks do not nest: a step that is one is not looked into.
        const uint64_t step = multi->getCurrentTask();
        // Step 0 means there is no current step to judge; testing it first keeps 0 from being
        // looked up as a task id.
        if (step == 0 || dynamic_cast<const HexMultiTask*>(tasks->getTask(step)) != nullptr) return true;
        if (!canBegin(step, creatureId, world)) return false;
        std::vector<const HexPickItemTask*> picks;
        bool freesRoom = false;
        for (uint64_t ahead : multi->getAllTasks()) {
            const HexTask* next = tasks->getTask(ahead);
            freesRoom = freesRoom || next->getTaskType() == HexTask::FREE_INVENTORY;
            if (const auto* pick = dynamic_cast<const HexPickItemTask*>(next)) picks.push_back(pick);
        }
        // A lone pick was judged as the current step, unless room is freed first.
        if (picks.size() < 2 && !freesRoom) return true;
        // The last argument says whether the load counts. Two picks without a freeing step are
        // checked for places and load; one pick together with a freeing step is checked too, but
        // with false, since the weight carried now will have changed by the time of the pick.
        return PickItemsExecutor::canHoldAll(world, world->getCreature(creatureId), picks, !freesRoom);
    }
    if (const auto* pick = dynamic_cast<const HexPickItemTask*>(task)) {
        return PickItemsExecutor::canCarry(world, world->getCreature(creatureId), *pick);
    }
    if (task->getTaskType() == HexTask::KILL_CREATURES) {
        // A wounded citizen would give the kill up within a tick, and the
        // city's defence and hunt would be lost to it until made again.
        return KillCreaturesExecutor::isFitToFight(world->getCreature(creatureId));
    }
    return true;
}
