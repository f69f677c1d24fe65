// Keeps a switchable ability of the creature in a wanted state (brain keyword
// toggleAbility: ability name, state). The ability reports its state with
// ABILITY_STATE_EVENT (1 on, 0 off); while the last report differs from the
// wanted state, or nothing has been reported yet, the score is 1, and
// started, the behaviour uses the ability once, which switches it. A use that
// brings no report is repeated 100 ticks later while the brain lets the
// behaviour run. With several abilities of the type the last one in the
// creature's list is followed.
//
// Main thread only.
#pragma once

#include "behavior/HexBehavior.h"

#include <cstdint>
#include <memory>
#include <string>

class HexEvent;

class BehaviorToggleAbility : public HexBehavior {
public:
    static constexpr uint32_t RECHECK_DELAY = 100; // ticks

    BehaviorToggleAbility(HexWorld* world, unsigned long long abilityTypeId, int wantedState);
    ~BehaviorToggleAbility() override;

    void initialize(unsigned long long creatureId, ScoreCallback scoreCallback) override;
    void start() override;
    void stop() override {}
    int getScore() override { return score; }
    std::string getName() const override { return "BehaviorToggleAbility"; }

    void processAbilityStateEvent(HexEvent* event);
    void processTickEvent(HexEvent* event);

    uint64_t getAbility() const { return abilityId; }
    int getCurrentState() const { return currentState; }

private:
    // -1 when the current state is the wanted one, else 1; reported every time.
    void applyScoreRule();

    int score = 1;          // nothing reported yet: switch once
    int currentState = -1;  // last reported state; -1 none
    int wantedState;
    unsigned long long abilityTypeId;
    uint64_t abilityId = 0; // the followed ability; 0 when the creature has none of the type
    std::unique_ptr<EventSubscription> stateWatch; // the followed ability's state reports
    std::unique_ptr<EventSubscription> recheck;    // at most one pending re-check
};
