// Brain keyword "createHarvestTask(tile_name, ability_name)": watches the
// tiles of one type within 20 columns of its creature and, each time the brain
// runs it, queues on the creature's own task queue a task for the nearest of
// them: use the tile, or use the named ability on it. The self-task behaviour
// carries the task out; this one never acts on the world. After queuing it
// rests for the rest of the tick and asks to run again on the next one while
// tiles of the type remain in range, so a tile may be queued more than once.
// A run without a known tile (the brain acting on an old score) queues nothing.
//
// Main thread only: proximity reports and re-checks arrive inside the tick.
#pragma once

#include "behavior/HexBehavior.h"
#include "geometry/HexCoord.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>

class HexEvent;

class BehaviorCreateHarvestTask : public HexBehavior {
public:
    // Columns around the creature in which tiles are watched.
    static constexpr int32_t TILE_RADIUS = 20;

    // abilityTypeId 0: use the tile itself.
    BehaviorCreateHarvestTask(HexWorld* world, unsigned long long tileTypeId, unsigned long long abilityTypeId);
    ~BehaviorCreateHarvestTask() override;

    void initialize(unsigned long long creatureId, ScoreCallback callback) override;
    void start() override;
    int getScore() override { return -1; }
    std::string getName() const override { return "BehaviorCreateHarvestTask"; }

    void processTileProximityEvent(HexEvent* event);
    void updateState();

    const std::set<HexCoord>& getKnownTiles() const { return knownTiles; }

private:
    int score = -1;              // the score last reported
    uint64_t tileTypeId;         // the tile type watched
    uint64_t abilityTypeId;      // the ability to use on the tile; 0: use the tile
    std::set<HexCoord> knownTiles; // watched tiles in range
    uint32_t lastTaskTick = 0;   // tick of the last task queued
    std::unique_ptr<EventSubscription> recheckSubscription; // the next-tick re-check
};
