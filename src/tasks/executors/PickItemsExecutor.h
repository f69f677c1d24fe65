// Carries out a pick task: walks the creature to the item and requests it (or
// as much of the stack as the creature can carry) into the task's container
// slot or the creature's inventory. Fails at once for an item that is gone,
// lies on no tile, is too heavy, has no place to go or is claimed by another
// task of the creature's city; completes without a request once the
// inventory holds the wanted count. A completed pick for a wanted count
// claims the carried units of that type for its job. Built by the executor maker; canCarry
// tells beforehand whether a creature could do the pick at all.
// Main thread only.
#pragma once

#include "tasks/executors/OnLocationExecutor.h"

#include <vector>

class HexCreature;
class HexItem;
class HexPickItemTask;

class PickItemsExecutor : public OnLocationExecutor {
public:
    using OnLocationExecutor::OnLocationExecutor;

    void updateState() override;
    void abortTask() override { sendAbort(); }

    // Units of the wanted type still missing from the creature's inventory
    // tree (never below 0); -1 when the task wants no count.
    int32_t getMissingCount(const HexPickItemTask* task, const HexCreature* creature) const;

    // Whether the creature, as it is now, could carry out the pick as far as
    // the creature goes: it holds the wanted count already, or its inventory
    // has a place for the item's slot type and its load has room for one unit
    // of it. The item's own state (gone, on no tile, claimed by another task)
    // is not looked at: any creature would fail on that alike.
    static bool canCarry(HexWorld* world, const HexCreature* creature, const HexPickItemTask& task);

    // Whether the creature, as it is now, could hold all of a job's picks
    // done in order. Each pick needs a free slot of the inventory tree that
    // takes the item, as updateState does, even when its units would all go
    // into carried stacks of their type with room (or one an earlier pick of
    // the list began); the units that no stack takes fill that slot, each
    // slot used once.
    // With checkLoad the load must take every pick but the last whole (a pick
    // takes as much of its stack as the load allows, which would leave the
    // next one nothing) and one unit of the last. A pick whose wanted count
    // is held, or whose item is gone, needs nothing.
    static bool canHoldAll(HexWorld* world, const HexCreature* creature,
                           const std::vector<const HexPickItemTask*>& picks, bool checkLoad);

private:
    // A pick for a wanted count (an ingredient of a crafting job) that is
    // done: the carried stacks of the wanted type are claimed for the job.
    // Units taken from a larger stack arrive as an item of their own or in a
    // stack the creature already carried, which no claim holds; unheld, the
    // creature's loadout sent them back to the stock before the job could use
    // them, and the job failed at its last step.
    void holdCarriedUnits(const HexPickItemTask& task) const;
    static int32_t missingCount(HexWorld* world, const HexPickItemTask& task, const HexCreature* creature);
    // The weight of one unit of the item's stack (integer division).
    static int32_t unitWeight(const HexItem* item);
    // One more unit of that weight stays within the creature's stamina.
    static bool hasLoadRoom(const HexCreature* creature, int32_t unitWeight);
    // The creature's inventory tree has a free slot for the item's slot type.
    static bool hasPlace(HexWorld* world, const HexCreature* creature, const HexItem* item);
};
