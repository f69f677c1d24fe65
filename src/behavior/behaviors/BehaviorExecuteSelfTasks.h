// Brain keyword "executeSelfTasks": a creature carries out the tasks of its
// own queue (filed by its harvest, packing and loadout behaviours), oldest
// first, one at a time (see BehaviorExecuteTasks). It looks when it is set up,
// at every TASK_ASSIGNED_EVENT naming its creature (the queue announces each
// task it takes in) and whenever a task ends. Its tasks run for no city.
//
// The creature's queue is made here when the creature has none; a second
// self-task behaviour of the same creature (one in a sub-brain) shares it
// rather than replacing it, and the queue is looked up at every use.
//
// Main thread only.
#pragma once

#include "behavior/behaviors/BehaviorExecuteTasks.h"

class HexCreatureTaskManager;

class BehaviorExecuteSelfTasks : public BehaviorExecuteTasks {
public:
    explicit BehaviorExecuteSelfTasks(HexWorld* world);
    ~BehaviorExecuteSelfTasks() override;

    void initialize(unsigned long long creatureId, ScoreCallback callback) override;
    std::string getName() const override { return "BehaviorExecuteSelfTasks"; }

    void processTaskAssignedEvent(HexEvent* event);

protected:
    uint64_t takeTask() override;
    uint64_t getTaskCityId() const override { return 0; }
    std::string getSourceDebugLine() const override;

private:
    // The creature's queue; the director's placeholder when it has none.
    HexCreatureTaskManager* queue() const;
};
