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

#include "behavior/HexBehavior.h"

#include <cstdint>
#include <set>
#include <string>

class HexEvent;

class BehaviorSetInventoryItemTarget : public HexBehavior {
public:
    BehaviorSetInventoryItemTarget(HexWorld* world, unsigned long long itemListId, unsigned long long targetNameId);

    void initialize(unsigned long long creatureId, ScoreCallback scoreCallback) override;
    void start() override;
    void stop() override;
    int getScore() override { return score; }
    std::string getName() const override { return "BehaviorSetInventoryItemTarget"; }
    virtual bool custom_target_constraint(unsigned long long itemId);

    void processInventoryUpdateEvent(HexEvent* event);
    void updateScore();

    uint64_t getChosenItem() const { return chosenItem; }
    const std::set<uint64_t>& getCandidates() const { return candidates; }

private:
    bool isListed(uint64_t itemId) const;
    void setTarget();

    int score = -1;
    bool started = false;
    unsigned long long itemListId;
    unsigned long long targetNameId;
    uint64_t chosenItem = 0;
    std::set<uint64_t> candidates; // listed items the inventory received and still holds
};
