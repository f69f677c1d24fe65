// The item target setter of brain keyword setItemGrabTarget (target name,
// item list): as setItemTarget within 15 columns, but an item is only chosen
// while the creature's inventory, or a container carried in it, has an empty
// slot that can take it. Every change of the creature's inventory
// re-evaluates the choice.
//
// Main thread only.
#pragma once

#include "behavior/behaviors/BehaviorSetItemTarget.h"
#include "items/HexItem.h"

#include <utility>

class BehaviorSetItemGrabTarget : public BehaviorSetItemTarget {
public:
    BehaviorSetItemGrabTarget(HexWorld* world, unsigned long long itemListId, unsigned long long targetNameId,
                              int32_t detectionRadius);

    void initialize(unsigned long long creatureId, ScoreCallback scoreCallback) override;
    std::string getName() const override { return "BehaviorSetItemGrabTarget"; }
    bool custom_target_constraint(unsigned long long itemId) override;

    void processInventoryUpdateEvent(HexEvent* event);
    // The first empty slot, depth first through carried containers, that an
    // item of the slot type may take; (0, 0) for none.
    std::pair<uint64_t, int32_t> getGrabTargetContainer(uint64_t containerId, HexItem::SlotType slotType) const;
};
