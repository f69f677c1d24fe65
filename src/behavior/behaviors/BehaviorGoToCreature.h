// Walks the creature next to the creature target set for it under a target
// name, and keeps after it while it moves. Announcements of targets under
// other names are ignored, so a brain may keep several named targets apart.
// Scores 1 as soon as a search for the target is pending and while the
// mover follows a path; -1 without a target, next to it or without a path.
//
// Main thread only.
#pragma once

#include "behavior/behaviors/BehaviorGoToPath.h"

class BehaviorGoToCreature : public BehaviorGoToPath {
public:
    static constexpr int32_t SEARCH_LIMIT = 50;

    BehaviorGoToCreature(HexWorld* world, unsigned long long targetName);
    ~BehaviorGoToCreature() override;

    void initialize(unsigned long long creatureId, ScoreCallback scoreCallback) override;
    std::string getName() const override { return "BehaviorGoToCreature"; }
    void updateState() override;

    void processTargetSetEvent(HexEvent* event);

    unsigned long long getTargetCreature() const { return targetCreature; }
    unsigned long long getTargetName() const { return targetName; }

private:
    unsigned long long targetCreature = 0;
    unsigned long long targetName;
};
