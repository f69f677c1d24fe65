// Carries out a pick task: walks the creature to the item and requests it (or
// as much of the stack as the creature can carry) into the task's container
// slot or the creature's inventory. Fails at once for an item that is gone,
// lies on no tile, is too heavy, has no place to go or is claimed by another
// task of the creature's city; completes without a request once the
// inventory holds the wanted count. Built by the executor maker.
// Main thread only.
#pragma once

#include "tasks/executors/OnLocationExecutor.h"

class HexPickItemTask;

class PickItemsExecutor : public OnLocationExecutor {
public:
    using OnLocationExecutor::OnLocationExecutor;

    void updateState() override;
    void abortTask() override { sendAbort(); }

    // Units of the wanted type still missing from the creature's inventory
    // tree (never below 0); -1 when the task wants no count.
    int32_t getMissingCount(const HexPickItemTask* task, const HexCreature* creature) const;
};
