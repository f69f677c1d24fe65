// Carries out a pick-with-ability task: fetches one item that carries an
// ability of the task's type from the city's stock (an unclaimed one), so the
// creature gains the ability. Completes at once when the creature already has
// such an ability, its own or on a carried item; fails when the stock holds
// no such item. Built by the executor maker.
// Main thread only.
#pragma once

#include "tasks/executors/OnLocationExecutor.h"

class PickItemWithAbilityExecutor : public OnLocationExecutor {
public:
    // Looks the target item up at once.
    PickItemWithAbilityExecutor(uint64_t taskId, uint64_t creatureId, uint64_t cityId, HexWorld* world,
                                ResultCallback resultCallback);

    // Looks the target item up again, then starts.
    void start() override;
    void updateState() override;
    void abortTask() override { sendAbort(); }

    uint64_t findTargetAbilityId(uint64_t abilityTypeId) const { return findAbilityOfType(abilityTypeId); }
    // Chooses the item to fetch, or finishes when there is nothing to fetch.
    void updateTarget();
    uint64_t getTargetItemId() const { return targetItemId; }

private:
    uint64_t targetItemId = 0; // the stock item to fetch; 0 for none
};
