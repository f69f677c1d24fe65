// Keeps the creature standing exactly a given number of columns from its
// current target: too near or too far, the mover looks for a cell on that
// ring (within 30 expansions, no partial paths) and the behaviour scores 1
// while such a path exists; on the ring, or with no way to it, it scores -1.
// Every finished search is announced as a PATH_FOUND_EVENT for the target,
// which the has-path-to-target condition reads. An attack by the target
// makes the mover re-test its goal at once.
//
// Main thread only.
#pragma once

#include "behavior/behaviors/BehaviorGoToPath.h"

class BehaviorKeepDistanceFromTarget : public BehaviorGoToPath {
public:
    static constexpr int32_t SEARCH_LIMIT = 30;

    BehaviorKeepDistanceFromTarget(HexWorld* world, int distance);
    ~BehaviorKeepDistanceFromTarget() override;

    void initialize(unsigned long long creatureId, ScoreCallback scoreCallback) override;
    std::string getName() const override { return "BehaviorKeepDistanceFromTarget"; }
    void updateState() override;

    void processTargetSetEvent(HexEvent* event);
    void processAttackedEvent(HexEvent* event);
    void processPathFound();
    void processPathNotFound();

    int getDistance() const { return distance; }

private:
    int distance;
    unsigned long long rememberedTarget = 0; // the TARGET_ID of the announcements
};
