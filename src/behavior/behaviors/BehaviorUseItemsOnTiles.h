// Uses the ground abilities of a listed item the creature carries on a listed
// tile next to it (brain keyword useItemsOnTiles: item list, tile list). The
// item is followed through the creature's inventory updates; the tile is
// searched after each step in the six neighbouring columns at the creature's
// own level. With both, the score is 1; started (or when a later step or
// inventory change finds them while it runs), it sends one
// ABILITY_USE_REQUEST_EVENT per ground ability of the item, in the item's
// order, aimed at the tile's top face, and reports -1.
//
// Main thread only.
#pragma once

#include "behavior/HexBehavior.h"
#include "geometry/HexCoord.h"

#include <cstdint>
#include <string>

class HexEvent;

class BehaviorUseItemsOnTiles : public HexBehavior {
public:
    BehaviorUseItemsOnTiles(HexWorld* world, unsigned long long itemListId, unsigned long long tileListId);

    void initialize(unsigned long long creatureId, ScoreCallback scoreCallback) override;
    void start() override;
    void stop() override { started = false; }
    int getScore() override { return score; }
    std::string getName() const override { return "BehaviorUseItemsOnTiles"; }

    void processSelfEndMoveEvent(HexEvent* event);
    void processInventoryUpdateEvent(HexEvent* event);
    void updateScore();
    void useItem();

    uint64_t getChosenItem() const { return chosenItem; }
    bool isTileFound() const { return tileFound; }
    const HexCoord& getTargetTile() const { return targetTile; }

private:
    bool isListed(uint64_t itemId) const;
    void setScore(int next);

    int score = -1;
    bool started = false;
    unsigned long long itemListId;
    unsigned long long tileListId;
    uint64_t chosenItem = 0; // 0 none
    HexCoord targetTile;     // valid while tileFound
    bool tileFound = false;
};
