// The item target setter of brain keyword setItemEquipTarget (target name,
// item list): as setItemTarget within 15 columns, but an item is only chosen
// while the creature's inventory has an empty slot it could be worn or held
// in (its own kind of slot or a generic one, enough free hands). Every change
// of the creature's inventory re-evaluates the choice.
//
// Main thread only.
#pragma once

#include "behavior/behaviors/BehaviorSetItemTarget.h"
#include "items/HexItem.h"

#include <utility>

class BehaviorSetItemEquipTarget : public BehaviorSetItemTarget {
public:
    BehaviorSetItemEquipTarget(HexWorld* world, unsigned long long itemListId, unsigned long long targetNameId);

    void initialize(unsigned long long creatureId, ScoreCallback scoreCallback) override;
    std::string getName() const override { return "BehaviorSetItemEquipTarget"; }
    bool custom_target_constraint(unsigned long long itemId) override;

    void processInventoryUpdateEvent(HexEvent* event);
    // The first empty slot of the container (not entering nested ones) where
    // an item of the slot type can be worn or held; (0, 0) for none.
    std::pair<uint64_t, int32_t> getEquipTargetContainer(uint64_t containerId, HexItem::SlotType slotType) const;
};
