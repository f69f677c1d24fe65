// Flees from the creature's target for 500 ticks after each attack started
// on the creature, whoever the attacker is. Before the first attack it does
// not flee.
//
// Main thread only.
#pragma once

#include "behavior/behaviors/BehaviorFleeFromTarget.h"

#include <cstdint>

class BehaviorFleeWhenAttacked : public BehaviorFleeFromTarget {
public:
    // Ticks after an attack during which flight is wanted.
    static constexpr uint32_t FLIGHT_TICKS = 500;

    explicit BehaviorFleeWhenAttacked(HexWorld* world);

    void initialize(unsigned long long creatureId, ScoreCallback scoreCallback) override;
    std::string getName() const override { return "BehaviorFleeWhenAttacked"; }

    void processAttackEvent(HexEvent* event);
    bool wasAttacked() const { return attacked; }
    uint32_t getLastAttackTick() const { return lastAttackTick; }

protected:
    bool isFlightWanted() const override;

private:
    uint32_t lastAttackTick = 0;
    bool attacked = false; // no attack yet: nothing to flee from
};
