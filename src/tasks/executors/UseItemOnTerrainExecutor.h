// Carries out a use-item-on-terrain task (planting a seed): with the item
// carried, walks the creature within reach of the target tile and uses the
// item's first ground-targeted ability there (ABILITY_USE_REQUEST_EVENT); an
// item without one is simply not used. For a stackable item any carried item
// of its type will do. The next update reports TASK_COMPLETED. Built by the
// executor maker.
// Main thread only.
#pragma once

#include "tasks/executors/OnLocationExecutor.h"

class HexItem;

class UseItemOnTerrainExecutor : public OnLocationExecutor {
public:
    using OnLocationExecutor::OnLocationExecutor;

    void updateState() override;
    void abortTask() override { sendAbort(); }

    // Sends the use request of the item's first ground-targeted ability at pos.
    void useItemOnTile(const HexItem* item, const HexCoord& pos);
};
