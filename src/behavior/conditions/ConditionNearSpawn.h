// True while the creature stands within a distance of the position of the
// spawner that created it, measured as the hex distance between the columns
// plus the height difference. Re-checked after each of the creature's steps;
// scores -1 until the first one. The spawn position is looked up once; a
// creature that no spawner created looks again at every step and is measured
// from (0, 0, 0) meanwhile.
#pragma once

#include "behavior/HexBehavior.h"
#include "geometry/HexCoord.h"

#include <optional>

class HexEvent;

class ConditionNearSpawn : public HexBehavior {
public:
    // The position of the spawner that created the creature; empty when none did.
    static std::optional<HexCoord> findSpawnPos(HexWorld* world, uint64_t creatureId);
    // Column distance plus height difference.
    static int32_t distance(const HexCoord& a, const HexCoord& b);

    ConditionNearSpawn(HexWorld* world, int maxDistance) : HexBehavior(world), maxDistance(maxDistance) {}

    void initialize(unsigned long long creatureId, ScoreCallback scoreCallback) override;
    int getScore() override { return score; }
    std::string getName() const override { return "ConditionNearSpawn"; }

    void processSelfEndMoveEvent(HexEvent* event);

private:
    HexCoord spawnPos;      // (0, 0, 0) until found
    bool spawnKnown = false;
    int maxDistance;        // in steps
    int score = -1;
};
