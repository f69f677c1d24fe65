// Picks the named item target up from the ground into the creature's
// inventory (brain keyword grabItemTarget: target name). Scores 1 while the
// item is within reach; started, it asks the item movement handler to move
// the whole stack into the first free slot of the inventory tree (depth
// first): a generic slot, or a hand for an item carried as an inventory item.
// An item no longer on the ground (already grabbed, say) sends nothing.
//
// Main thread only.
#pragma once

#include "behavior/behaviors/BehaviorItemTargetAction.h"
#include "items/HexItem.h"

#include <utility>

class BehaviorGrabItem : public BehaviorItemTargetAction {
public:
    BehaviorGrabItem(HexWorld* world, unsigned long long targetNameId);

    std::string getName() const override { return "BehaviorGrabItem"; }
    void grabItem();
    // The first slot of the container's tree, depth first, that the rule above fits; (0, 0) for none.
    std::pair<uint64_t, int32_t> getGrabTargetContainer(uint64_t containerId) const;

protected:
    void storeTarget(uint64_t nameId, uint64_t itemId) override;
    int computeScore() override { return isReachable(itemTarget) ? 1 : -1; }
    void act() override { grabItem(); }

private:
    HexItem::SlotType itemSlotType = HexItem::NO_SLOT; // SLOT_TYPE of the target, read when it is set
};
