// Makes the creature that blocks the creature's step its target when the
// blocker is on a creature list (brain keyword setTargetWhenBlocked): of the
// creatures standing where the blocked step would end, the lowest id that is
// listed, is not the creature's current target and is not one of its own
// followers. Nothing else is weighed; a step blocked by terrain alone gives
// no target.
//
// A one-shot setter: a blocker found raises the score to 1; started, it sends
// TARGET_REQUEST_EVENT for the blocker and reports -1; while it runs, a
// blocker is requested at once.
//
// Main thread only.
#pragma once

#include "behavior/HexBehavior.h"

#include "geometry/HexCoord.h"

#include <cstdint>
#include <string>

class HexEvent;

class BehaviorSetTargetWhenBlocked : public HexBehavior {
public:
    BehaviorSetTargetWhenBlocked(HexWorld* world, unsigned long long creatureListId);
    ~BehaviorSetTargetWhenBlocked() override;

    void initialize(unsigned long long creatureId, ScoreCallback scoreCallback) override;
    void start() override;
    void stop() override;
    int getScore() override { return score; }
    std::string getName() const override { return "BehaviorSetTargetWhenBlocked"; }

    // The listed creature blocking a step in the direction; 0 for none.
    uint64_t findBlocker(HexCoord2d::HexDirection direction) const;
    void processMoveBlockedEvent(HexEvent* event);

    unsigned long long getCreatureListId() const { return creatureListId; }
    uint64_t getChosenTarget() const { return chosenTarget; }

private:
    void setTarget();

    unsigned long long creatureListId; // the blockers worth fighting; 0 matches nobody
    int score = -1;
    bool running = false;
    uint64_t chosenTarget = 0; // the last blocker found
};
