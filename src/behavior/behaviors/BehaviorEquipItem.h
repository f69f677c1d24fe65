// Picks the named item target up from the ground straight into the first
// inventory slot where it is worn or held (brain keyword equipItemTarget:
// target name): a body slot of its kind, a hand (with enough free hands) or a
// generic slot, whichever comes first in the inventory's slot order; nested
// containers are not entered. Scores 1 while the item is within reach and
// such a slot is free, rescoring also on every change of the inventory.
//
// Main thread only.
#pragma once

#include "behavior/behaviors/BehaviorItemTargetAction.h"
#include "items/HexItem.h"

#include <utility>

class BehaviorEquipItem : public BehaviorItemTargetAction {
public:
    BehaviorEquipItem(HexWorld* world, unsigned long long targetNameId);

    std::string getName() const override { return "BehaviorEquipItem"; }
    void equipItem();
    void processContainerUpdateEvent(HexEvent* event);
    // (found, slot) of the first empty slot of the container the item fits.
    std::pair<bool, int32_t> getEquipTargetIndex(uint64_t containerId) const;

    uint64_t getInventory() const { return inventoryId; }
    int32_t getEquipSlot() const { return equipSlot; }

protected:
    void storeTarget(uint64_t nameId, uint64_t itemId) override;
    int computeScore() override;
    void act() override { equipItem(); }
    void subscribeMore() override;

private:
    HexItem::SlotType itemSlotType = HexItem::NO_SLOT; // SLOT_TYPE of the target
    uint64_t inventoryId = 0;                          // read once, in initialize
    int32_t equipSlot = 0;                             // found by the last scoring that found one
};
