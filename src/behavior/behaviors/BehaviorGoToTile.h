// Walks the creature next to the first tile of a type that comes within 15
// columns of it, until that tile leaves the watch; tiles already inside the
// watch when the target leaves are not looked at again. Scores the mover's
// score: 1 once a path exists.
//
// Main thread only.
#pragma once

#include "behavior/behaviors/BehaviorGoToPath.h"
#include "geometry/HexCoord.h"

class BehaviorGoToTile : public BehaviorGoToPath {
public:
    static constexpr int32_t WATCH_RANGE = 15;

    BehaviorGoToTile(HexWorld* world, unsigned long long tileType);
    ~BehaviorGoToTile() override;

    void initialize(unsigned long long creatureId, ScoreCallback scoreCallback) override;
    std::string getName() const override { return "BehaviorGoToTile"; }
    void updateState() override;

    void processTileProximityEvent(HexEvent* event);

    unsigned long long getTileType() const { return tileType; }
    bool hasTargetTile() const { return hasTarget; }
    const HexCoord& getTargetTile() const { return targetTile; }

private:
    unsigned long long tileType;
    HexCoord targetTile{0, 0, 0};
    bool hasTarget = false;
};
