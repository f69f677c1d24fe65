// Puts one named item target into another named item target that is a
// container (brain keyword stockItemTarget: target name of the item, target
// name of the container). Scores 1 while the container item is within reach
// (the item to stock is not looked at); started, and when the item lies in
// some container, it asks to move the item's whole stack into the first free
// generic slot of the container item's tree.
//
// Main thread only.
#pragma once

#include "behavior/behaviors/BehaviorItemTargetAction.h"

#include <utility>

class BehaviorStockItemTarget : public BehaviorItemTargetAction {
public:
    BehaviorStockItemTarget(HexWorld* world, unsigned long long targetNameId,
                            unsigned long long containerTargetNameId);

    std::string getName() const override { return "BehaviorStockItemTarget"; }
    void stockItem();
    // The first free generic slot of the container's tree; (0, 0) for none.
    std::pair<uint64_t, int32_t> getStockTargetContainer(uint64_t containerId) const;

    uint64_t getContainerItem() const { return containerItem; }

protected:
    bool isOwnName(uint64_t nameId) const override;
    // One name text may serve as both: then both are set.
    void storeTarget(uint64_t nameId, uint64_t itemId) override;
    int computeScore() override { return isReachable(containerItem) ? 1 : -1; }
    void act() override { stockItem(); }

private:
    unsigned long long containerTargetNameId;
    uint64_t containerItem = 0; // 0 until set
};
