// Keeps a controlled creature walking after its master, ending exactly two
// columns from it; it may climb ladders to keep up whatever its own ability.
// Scores like the target follower and announces path results for the master.
// The master's moves are watched from the first master change on; before
// that the master is looked up afresh at each re-evaluation.
//
// Main thread only.
#pragma once

#include "behavior/behaviors/BehaviorGoToPath.h"

class BehaviorFollowMaster : public BehaviorGoToPath {
public:
    static constexpr int32_t MASTER_DISTANCE = 2;
    static constexpr int32_t SEARCH_LIMIT = 1000;

    explicit BehaviorFollowMaster(HexWorld* world);
    ~BehaviorFollowMaster() override;

    void initialize(unsigned long long creatureId, ScoreCallback scoreCallback) override;
    std::string getName() const override { return "BehaviorFollowMaster"; }
    void updateState() override;

    void processMasterChangedEvent(HexEvent* event);
    void processPathFound();
    void processPathNotFound();

    unsigned long long getFollowed() const { return followed; }

private:
    unsigned long long followed = 0;
};
