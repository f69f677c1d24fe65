// Carries out a use-ability-on-creature task: walks the creature toward the
// target creature until its ability of the task's type (its own, or one on a
// carried item) reaches it, then uses it on the target. Fails when the target
// is dead or gone, the creature has no such ability, or the ability cannot be
// used now (cooldown, costs, the kind's own check). Built by the executor
// maker.
// Main thread only.
#pragma once

#include "tasks/executors/OnLocationExecutor.h"

class UseAbilityTypeOnCreatureExecutor : public OnLocationExecutor {
public:
    // Looks the ability up at once.
    UseAbilityTypeOnCreatureExecutor(uint64_t taskId, uint64_t creatureId, uint64_t cityId, HexWorld* world,
                                     ResultCallback resultCallback);

    // Looks the ability up again, then starts.
    void start() override;
    void updateState() override;
    void abortTask() override { sendAbort(); }

    // The creature's ability of the task's type; finishes with TASK_FAILED when none.
    uint64_t findTargetAbilityId();
    void useAbilityOnCreature(uint64_t targetCreatureId);
    uint64_t getTargetAbilityId() const { return targetAbilityId; }

private:
    uint64_t targetAbilityId = 0; // the ability instance to use; 0 for none
};
