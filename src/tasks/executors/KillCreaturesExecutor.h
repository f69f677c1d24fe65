// Carries out a kill task: walks the creature toward the target while it is
// more than 6 away (columns plus levels), and within 6 asks the combat
// handler to make it the creature's target (TARGET_REQUEST_EVENT) every 10
// ticks. Reports TASK_COMPLETED on the first update that finds the target
// dead; aborts once the creature's health falls below half. Built by the
// executor maker.
// Main thread only.
#pragma once

#include "tasks/executors/OnLocationExecutor.h"

class KillCreaturesExecutor : public OnLocationExecutor {
public:
    // Distance (columns plus levels) within which the creature fights instead of walking.
    static constexpr int32_t FIGHT_DISTANCE = 6;

    using OnLocationExecutor::OnLocationExecutor;

    // Whether the creature may fight on: its health is at least half its
    // maximum. Below that the executor gives the kill up at its next update,
    // so a citizen that is not fit takes no kill task.
    static bool isFitToFight(const HexCreature* creature);

    void updateState() override;
    void abortTask() override { sendAbort(); }
};
