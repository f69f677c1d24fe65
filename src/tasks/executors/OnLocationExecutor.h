// The base of every executor whose work is done at a place (pick, drop or
// stock items; use an item, a tile or an ability; craft; kill). It owns the
// creature's walk and the rhythm of the work: it runs the subclass's
// updateState when started, 10 ticks after a walk arrives, and when the
// subclass asks for a later update. A walk that ends short of its target
// gives the task up through the subclass's abortTask.
//
// Subclasses decide in updateState where to go (mover->setTargetPos), whether
// they are close enough to act, and when they are done: after the last action
// they set taskFinished and taskResult and schedule one more update, which
// reports; they may also report directly. Subclasses overriding start or
// endPath call this class's version.
//
// At most one update is pending at a time. While stopped, an update that
// comes due is dropped and the next start runs updateState itself, so no
// step is lost. Destroying the executor ends its update and its mover.
//
// Main thread only.
#pragma once

#include "geometry/HexCoord.h"
#include "tasks/TaskExecutor.h"

#include <cstdint>
#include <memory>
#include <string>

class EventSubscription;
class HexCreature;
class HexCreatureMover;
class HexEvent;
class HexItem;
class HexTask;

class OnLocationExecutor : public TaskExecutor {
public:
    // Ticks between a walk's arrival or an action and the next look at the world.
    static constexpr uint32_t UPDATE_DELAY = 10;

    OnLocationExecutor(uint64_t taskId, uint64_t creatureId, uint64_t cityId, HexWorld* world,
                       ResultCallback resultCallback);
    ~OnLocationExecutor() override;

    void start() override;
    void stop() override;
    std::string getDebugDetail() const override;

    // The subclass's step; runs only while active.
    virtual void updateState() = 0;
    // Gives up: sends TASK_ABORT_REQUEST_EVENT for the task and reports TASK_FAILED.
    virtual void abortTask() = 0;
    // The mover's completion callback: an arrival schedules an update, a
    // failed walk aborts at once (also while inactive).
    virtual void endPath(bool reached);

    // Asks for one updateState run delay ticks from now, unless one is pending.
    void scheduleUpdate(uint32_t delay);
    void processTickUpdateEvent(HexEvent* event);

    bool isActive() const { return active; }
    bool isTaskFinished() const { return taskFinished; }
    TaskResult getTaskResult() const { return taskResult; }
    HexCreatureMover* getMover() const { return mover.get(); }

protected:
    // The shared steps of the subclasses.

    // The executed task as its kind; null when the task manager no longer
    // holds it (or it is of another kind), which a subclass reports as a
    // failure rather than reading a placeholder as its kind.
    template <typename Task>
    Task* getTaskAs() const {
        return dynamic_cast<Task*>(getTask());
    }
    HexTask* getTask() const;
    // The task to work on in this update; null when this update has already
    // reported: the work is done (its result goes out) or the task is gone
    // (a failure).
    template <typename Task>
    Task* taskToWorkOn() {
        if (taskFinished) {
            report();
            return nullptr;
        }
        Task* task = getTaskAs<Task>();
        if (task == nullptr) resultCallback(taskId, TASK_FAILED);
        return task;
    }
    // The ability that carries out a task naming an ability type (see
    // findAbilityOfType); a creature without one fails the task.
    template <typename Task>
    uint64_t findTaskAbility() {
        const Task* task = getTaskAs<Task>();
        const uint64_t abilityId = task != nullptr ? findAbilityOfType(task->abilityTypeId) : 0;
        if (abilityId == 0) finish(TASK_FAILED);
        return abilityId;
    }
    HexCreature* getCreature() const;
    // The city the creature lives in; every claim made here is made there.
    uint64_t getCreatureCity() const;
    // Claims the item in the creature's city under the task's claim id;
    // false when another claim holds it there.
    bool claimItem(uint64_t itemId, const HexTask* task) const;
    void clearItemClaim(uint64_t itemId, const HexTask* task) const;
    // The item lies in a slot of a container in the creature's inventory tree.
    bool isCarried(const HexItem* item) const;
    // Whether the work on a carried item goes on, once its claim was asked
    // for; otherwise this update has reported or given up: the work is done,
    // the claim is refused, or the item is no longer carried (a failure at
    // the first look, an abort after the executor has begun to act).
    bool goesOnWithCarriedItem(bool claimed, const HexItem* item, bool hasActed);
    uint64_t getInventoryId() const;
    // Done; the next update reports the result.
    void finish(TaskResult result) {
        taskFinished = true;
        taskResult = result;
    }
    void report() { resultCallback(taskId, taskResult); }
    // Gives the mover the place to walk to; its end calls endPath.
    void walkTo(const HexCoord& pos);
    // The next update, UPDATE_DELAY ticks from now.
    void rerun() { scheduleUpdate(UPDATE_DELAY); }
    // The first of the creature's own abilities whose type is the given one,
    // else the first such ability of an item in its inventory tree (depth
    // first, each item's abilities in order); 0 when none.
    uint64_t findAbilityOfType(uint64_t abilityTypeId) const;
    // The common abort: TASK_ABORT_REQUEST_EVENT for the task, then a
    // TASK_FAILED report.
    void sendAbort();

    bool active = false;                  // set by start, cleared by stop
    bool taskFinished = false;            // the work is done; the next update reports
    TaskResult taskResult = TASK_ONGOING; // what that report will say
    std::unique_ptr<HexCreatureMover> mover; // walks the creature to the subclass's target
    std::unique_ptr<EventSubscription> tickUpdateSubscription; // the pending update, if any

    // The diagnostic ticks and flag below serve only the debug text.
    uint32_t scheduledTick = 0;            // tick of the pending update; 0 when none
    uint32_t lastUpdateTick = 0;           // tick of the last updateState run by start or an update
    uint32_t droppedWhileInactiveTick = 0; // last tick an update came due while inactive
    uint32_t scheduleSkippedTick = 0;      // last tick scheduleUpdate was absorbed by a pending update
    uint32_t endPathTick = 0;              // tick of the last walk end
    bool targetReached = false;            // whether that walk ended at its target
};
