// Uses a listed tile next to the creature (brain keyword useTiles: tile
// list): after each of the creature's steps it looks at the six neighbouring
// columns in ring order, in each one level below, level and one level above,
// and the first listed tile found makes the score 1; started (or when a later
// step finds a tile while it runs) it sends TILE_USE_REQUEST_EVENT for that
// tile's top face and reports -1. Nothing is found before the first step.
//
// Main thread only.
#pragma once

#include "behavior/HexBehavior.h"
#include "geometry/HexCoord.h"

#include <cstdint>
#include <string>
#include <vector>

class HexEvent;

class BehaviorUseTiles : public HexBehavior {
public:
    BehaviorUseTiles(HexWorld* world, unsigned long long tileListId);

    void initialize(unsigned long long creatureId, ScoreCallback scoreCallback) override;
    void start() override;
    void stop() override { started = false; }
    int getScore() override { return score; }
    std::string getName() const override { return "BehaviorUseTiles"; }

    void processSelfEndMoveEvent(HexEvent* event);
    void updateScore();
    void useTile();

    bool isTileFound() const { return tileFound; }
    const HexCoord& getTargetTile() const { return targetTile; }

    // The six neighbouring column offsets in ring order.
    static const std::vector<HexCoord2d>& borders();
    // The first tile of the list at the offsets and heights given, around pos.
    static bool findTile(HexWorld* world, const HexCoord& pos, uint64_t tileListId,
                         const std::vector<int32_t>& heights, HexCoord& found);

private:
    int score = -1;
    bool started = false;
    unsigned long long tileListId;
    HexCoord targetTile; // valid while tileFound
    bool tileFound = false;
};
