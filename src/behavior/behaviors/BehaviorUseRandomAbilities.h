// Fires one of the creature's own abilities, picked at random, at random
// moments (brain keyword useRandomAbilities: maximum delay n): a timer of
// three draws from 1 to n / 3 ticks raises the score to 1; started, the
// behaviour picks up to three times an ability until one has an icon, aims it
// at the creature's combat target (a ground ability at the target's cell, or
// the creature's own cell without a target) and queues the use request
// unjudged; the ability manager refuses what cannot be done. Then -1 until
// the next firing. The timer runs from construction for as long as the
// behaviour exists. A maximum delay below 3 still waits one tick between
// firings, so the timer never restarts itself within one tick.
//
// BehaviorUseAbilitiesSmartly shares the timer and score cycle.
//
// Main thread only.
#pragma once

#include "behavior/HexBehavior.h"
#include "events/SubscriptionLabel.h"

#include <cstdint>
#include <memory>
#include <string>

class HexEvent;

class BehaviorUseRandomAbilities : public HexBehavior {
public:
    static constexpr int PICK_ATTEMPTS = 3; // draws until an ability with an icon

    BehaviorUseRandomAbilities(HexWorld* world, int maxDelay);
    ~BehaviorUseRandomAbilities() override;

    void initialize(unsigned long long creatureId, ScoreCallback scoreCallback) override;
    void start() override;
    void stop() override { running = false; }
    int getScore() override { return score; }
    std::string getName() const override { return "BehaviorUseRandomAbilities"; }

    void scheduleRandomDelay();
    void processTickEvent(HexEvent* event);
    void useRandomAbility();

    int getMaxDelay() const { return maxDelay; }

protected:
    // A behaviour sharing the timer, with its own profiler label.
    BehaviorUseRandomAbilities(HexWorld* world, int maxDelay, SubscriptionLabel timerLabel);
    // Uses an ability the way of the class.
    virtual void useAbility() { useRandomAbility(); }

private:
    void useAndLower();

    int maxDelay; // n of the keyword
    int score = -1;
    bool running = false;
    SubscriptionLabel timerLabel;             // the profiler's name of the timer
    std::unique_ptr<EventSubscription> delay; // the pending firing
};
