// Owns the world's spawners by id and remembers which spawner made which
// creature, for the behaviours and brain conditions that send a creature home
// or test its distance from home (getCreatureCreatureManager, then
// getCreatureManager and getSpawnPos). World generation and the saved-game
// loader hand it their spawners; when a world is created it also turns a
// sample of the terrain's threat map into spawners. Server only: a client
// world has no spawn manager.
//
// Main thread only: world creation and event callbacks.
#pragma once

#include "geometry/HexCoord.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class EventSubscription;
class HexCreatureManager;
class HexEvent;
class HexTerrain;
class HexWorld;

class HexSpawnManager {
public:
    // Of the threat map's walkable cells, this many in SPAWNER_DRAW_RANGE + 1 become spawners.
    static constexpr int32_t SPAWNER_DRAW_RANGE = 1000000;
    static constexpr int32_t SPAWNER_DRAW_BELOW = 10000;

    // Subscribes to CREATURE_SPAWNED_EVENT and CREATURE_DESTROYED_EVENT.
    explicit HexSpawnManager(HexWorld* world);
    virtual ~HexSpawnManager();
    HexSpawnManager(const HexSpawnManager&) = delete;
    HexSpawnManager& operator=(const HexSpawnManager&) = delete;

    // Creates the spawners of the terrain's threat map (world creation) and
    // prints how many spawners the world holds.
    void initialize();
    // Turns a sample of the map's walkable cells into spawners of the
    // "grassland" definitions, by each cell's threat relative to the highest;
    // returns how many it made.
    int createCreatureManagers(HexTerrain* terrain, const std::map<HexCoord, int32_t>& threatLevels);
    // Files the spawner under its id, replacing (destroying) one of that id.
    void addCreatureManager(std::unique_ptr<HexCreatureManager> spawner);
    // The spawner of that id; a process-wide placeholder that never spawns
    // for an unknown id, never null.
    const HexCreatureManager* getCreatureManager(uint64_t spawnerId) const;
    // The id of the spawner that made the creature; 0 when none is known.
    uint64_t getCreatureCreatureManager(uint64_t creatureId) const;
    // Every spawner by id, for the saved-game writer.
    const std::map<uint64_t, std::unique_ptr<HexCreatureManager>>& getAllCreatureManagers() const {
        return spawners;
    }

private:
    void processCreatureSpawnedEvent(HexEvent* event);
    void processCreatureDestroyedEvent(HexEvent* event);

    HexWorld* world; // not owned
    std::map<uint64_t, std::unique_ptr<HexCreatureManager>> spawners; // spawner id -> spawner
    std::map<uint64_t, uint64_t> creatureSpawners; // creature id -> spawner id; rebuilt from adoptions
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
