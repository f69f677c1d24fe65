// Carries out a use-item task: walks the creature within reach of the item
// and sends ITEM_USE_REQUEST_EVENT; the next update reports TASK_COMPLETED
// whatever the item use handler made of the request. Built by the executor
// maker.
// Main thread only.
#pragma once

#include "tasks/executors/OnLocationExecutor.h"

class UseItemExecutor : public OnLocationExecutor {
public:
    using OnLocationExecutor::OnLocationExecutor;

    void updateState() override;
    void abortTask() override { sendAbort(); }
};
