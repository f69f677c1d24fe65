// Carries out a craft task: at a station item (walking within reach of it) or
// by hand, sends CRAFT_REQUEST_EVENT once the creature has the recipe's mana;
// the next update reports TASK_COMPLETED. Mana that is still regenerating is
// waited for (a look every 100 ticks); mana the creature can never hold, or
// never regains, fails the task at once, as does a station that is gone.
// By hand, every craft ability of the creature whose list holds the recipe
// gets a request. Built by the executor maker.
// Main thread only.
#pragma once

#include "tasks/executors/OnLocationExecutor.h"

class HexCreature;

class CraftExecutor : public OnLocationExecutor {
public:
    // What getManaState answers.
    enum ManaState : int32_t {
        MANA_READY = 0,
        MANA_WAIT = 1,  // some colour is short but regenerating within reach
        MANA_NEVER = 2, // some colour can never be paid
    };
    // Ticks between two looks while waiting for mana.
    static constexpr uint32_t MANA_WAIT_DELAY = 100;

    using OnLocationExecutor::OnLocationExecutor;

    void updateState() override;
    void abortTask() override { sendAbort(); }

    ManaState getManaState(const HexCreature* creature, uint64_t craftingId) const;
};
