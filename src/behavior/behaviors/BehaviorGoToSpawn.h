// Walks a spawned creature back to the spawner that made it, and wants to
// run while it is more than 10 away (columns plus levels). At home, or after
// a failed trip, it looks again 2000 ticks later. A creature no spawner made
// never walks.
//
// Main thread only.
#pragma once

#include "behavior/behaviors/BehaviorGoToLocation.h"
#include "geometry/HexCoord.h"

#include <optional>

class BehaviorGoToSpawn : public BehaviorGoToLocation {
public:
    static constexpr int32_t HOME_DISTANCE = 10;

    explicit BehaviorGoToSpawn(HexWorld* world);
    ~BehaviorGoToSpawn() override;

    void initialize(unsigned long long creatureId, ScoreCallback scoreCallback) override;
    std::string getName() const override { return "BehaviorGoToSpawn"; }
    void updateState() override;

    // A spawner the world does not know keeps the previous spawn position.
    void setSpawn(unsigned long long spawnerId);
    void processCreatureSpawnedEvent(HexEvent* event);

    bool hasSpawnPosition() const { return hasSpawn; }
    const HexCoord& getSpawnPosition() const { return spawnPos; }

protected:
    // The spawner that made the creature; 0 for none.
    virtual unsigned long long creatureSpawner(unsigned long long creatureId) const;
    // The spawner's position; none for a spawner the world does not know.
    virtual std::optional<HexCoord> spawnerPosition(unsigned long long spawnerId) const;

private:
    HexCoord spawnPos{0, 0, 0};
    bool hasSpawn = false;
};
