// Publishes one listed item that arrives in the creature's inventory as a
// named item target (brain keyword setInventoryItemTarget: target name, item
// list), chosen at random among the listed items the inventory updates have
// named; the choice stays while it is still carried. Items carried before the
// behaviour was made are not known until an update names them again.
//
// A one-shot setter like setItemTarget: a new choice reports 1; started, it
// writes the named target (0 included) and reports -1.
//
// Main thread only.
#pragma once

#include "behavior/behaviors/BehaviorItemTargetSetter.h"

#include <cstdint>
#include <string>

class HexEvent;

class BehaviorSetInventoryItemTarget : public BehaviorItemTargetSetter {
public:
    BehaviorSetInventoryItemTarget(HexWorld* world, unsigned long long itemListId, unsigned long long targetNameId);

    void initialize(unsigned long long creatureId, ScoreCallback scoreCallback) override;
    std::string getName() const override { return "BehaviorSetInventoryItemTarget"; }

    void processInventoryUpdateEvent(HexEvent* event);
    void updateScore();

private:
    bool isListed(uint64_t itemId) const;

    unsigned long long itemListId;
    // The candidates are the listed items the inventory received and still holds.
};
