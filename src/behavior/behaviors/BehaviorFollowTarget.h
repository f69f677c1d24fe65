// Follows the creature's current target and stops at its attack distance:
// exactly max(1, attack range) columns away at first, and max(1, range - 1)
// after any later change of the range (next to it, within one level, for a
// distance of 1). Scores 1 while a search for the target is pending or the
// mover follows a path, -1 otherwise, and announces every path result as a
// PATH_FOUND_EVENT for the target.
//
// Main thread only.
#pragma once

#include "behavior/behaviors/BehaviorGoToPath.h"

class BehaviorFollowTarget : public BehaviorGoToPath {
public:
    static constexpr int32_t SEARCH_LIMIT = 50;

    explicit BehaviorFollowTarget(HexWorld* world);
    ~BehaviorFollowTarget() override;

    void initialize(unsigned long long creatureId, ScoreCallback scoreCallback) override;
    std::string getName() const override { return "BehaviorFollowTarget"; }
    void updateState() override;

    void processTargetSetEvent(HexEvent* event);
    void processAttackedEvent(HexEvent* event);
    void processUpdatePropertyEvent(HexEvent* event);
    // Gives the mover the configuration that ends d columns from the target.
    void updatePathConfig(int d);
    void processPathFound();
    void processPathNotFound();

    unsigned long long getFollowed() const { return followed; }

private:
    unsigned long long followed = 0;
};
