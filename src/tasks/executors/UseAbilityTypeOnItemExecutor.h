// Carries out a use-ability-on-item task: walks the creature within reach of
// the item and uses its ability of the task's type on it (its own, or one on
// a carried item); the next update reports TASK_COMPLETED whatever the
// ability manager made of the request. Fails when the item is gone, lies on
// no tile or is claimed by another task, or the creature has no such
// ability. Built by the executor maker.
// Main thread only.
#pragma once

#include "tasks/executors/OnLocationExecutor.h"

class UseAbilityTypeOnItemExecutor : public OnLocationExecutor {
public:
    // Looks the ability up at once.
    UseAbilityTypeOnItemExecutor(uint64_t taskId, uint64_t creatureId, uint64_t cityId, HexWorld* world,
                                 ResultCallback resultCallback);

    // Looks the ability up again, then starts.
    void start() override;
    void updateState() override;
    void abortTask() override { sendAbort(); }

    // The creature's ability of the task's type; finishes with TASK_FAILED when none.
    uint64_t findTargetAbilityId();
    void useAbilityOnItem(uint64_t itemId);
    uint64_t getTargetAbilityId() const { return targetAbilityId; }

private:
    uint64_t targetAbilityId = 0; // the ability instance to use; 0 for none
};
