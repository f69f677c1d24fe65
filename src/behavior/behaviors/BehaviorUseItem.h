// Uses a listed item the creature carries (brain keyword useItem: item list):
// scores 1 while its inventory tree holds an item of the list (the first in
// search order), learnt from the creature's inventory updates; started, it
// asks for that item to be used and, while the brain keeps it running, again
// every 100 ticks. Items carried before the behaviour was made are not seen
// until an inventory update of the creature arrives.
//
// Main thread only.
#pragma once

#include "behavior/HexBehavior.h"

#include <cstdint>
#include <memory>
#include <string>

class HexEvent;

class BehaviorUseItem : public HexBehavior {
public:
    static constexpr uint32_t REUSE_DELAY = 100; // ticks

    BehaviorUseItem(HexWorld* world, unsigned long long itemListId);
    ~BehaviorUseItem() override;

    void initialize(unsigned long long creatureId, ScoreCallback scoreCallback) override;
    void start() override;
    void stop() override { started = false; }
    int getScore() override { return score; }
    std::string getName() const override { return "BehaviorUseItem"; }

    void processInventoryUpdateEvent(HexEvent* event);
    void processTickEvent(HexEvent* event);
    // Searches the inventory tree for a listed item.
    void updateScore();
    void useItem();

    uint64_t getChosenItem() const { return chosenItem; }

private:
    bool isListedOrContainer(uint64_t itemId) const;

    int score = -1;
    bool started = false;
    unsigned long long itemListId;
    uint64_t chosenItem = 0; // 0 none
    std::unique_ptr<EventSubscription> reuse; // the pending re-check
};
