// Walks the creature next to the item target set for it under a target name,
// while that item lies on the terrain (within the creature's reach in
// height). When a search finds no way to the item it announces
// PATH_TO_ITEM_NOT_FOUND_EVENT, so the item-target setters can choose
// another item. Scores the mover's score: 1 once a path exists.
//
// Main thread only.
#pragma once

#include "behavior/behaviors/BehaviorGoToPath.h"

class BehaviorGoToItem : public BehaviorGoToPath {
public:
    BehaviorGoToItem(HexWorld* world, unsigned long long targetName);
    ~BehaviorGoToItem() override;

    void initialize(unsigned long long creatureId, ScoreCallback scoreCallback) override;
    std::string getName() const override { return "BehaviorGoToItem"; }
    void updateState() override;

    void processItemTargetSetEvent(HexEvent* event);
    void processPathNotFound();

    unsigned long long getTargetItem() const { return targetItem; }
    unsigned long long getApproachedItem() const { return approachedItem; }

private:
    unsigned long long targetItem = 0;
    unsigned long long approachedItem = 0; // 0 unless the target lies on the terrain
    unsigned long long targetName;
};
