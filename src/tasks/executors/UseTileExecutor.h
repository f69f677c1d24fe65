// Carries out a use-tile task: walks the creature within reach of the tile
// and sends TILE_USE_REQUEST_EVENT; the next update reports TASK_COMPLETED.
// Built by the executor maker.
// Main thread only.
#pragma once

#include "tasks/executors/OnLocationExecutor.h"

class UseTileExecutor : public OnLocationExecutor {
public:
    using OnLocationExecutor::OnLocationExecutor;

    void updateState() override;
    void abortTask() override { sendAbort(); }
};
