// A spawner: a fixed cell that keeps up to its max creatures alive of its
// weighted creature types. It spawns one creature at a time at its cell, a
// spawn delay apart, only while no player's creature is near, and pauses
// while any of its types has reached the world-wide population cap. A spawn
// delay of 0 makes a spawner that spawns once (per creation or reload).
// The spawn manager owns every spawner; world generation and the saved-game
// loader build them. Behaviours find a creature's spawner through the spawn
// manager and read its position.
//
// Main thread only: construction during world creation or loading, the rest
// in event and tick callbacks.
#pragma once

#include "geometry/HexCoord.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

class EventSubscription;
class HexEvent;
class HexWorld;

class HexCreatureManager {
public:
    // One weighted creature entry of a spawn definition and of a spawner.
    struct SpawnDef {
        uint32_t weight = 0;         // share of the draw; summed as unsigned 32-bit
        uint64_t creatureTypeId = 0; // creature library type id
        bool operator==(const SpawnDef&) const = default;
    };

    // A player's creature this close (columns) and within this many levels blocks spawning.
    static constexpr int32_t PLAYER_BLOCK_DISTANCE = 14;
    static constexpr int32_t PLAYER_BLOCK_HEIGHT = 2;

    // A new spawner under a fresh id, scheduled for its first spawn step.
    HexCreatureManager(HexWorld* world, const HexCoord& spawnPos, std::vector<SpawnDef> spawnDefs,
                       uint32_t maxCreatures, uint32_t maxPopulation, uint32_t spawnDelay);
    // A saved spawner under its id; a saved tick of 0 (it was idle) schedules it like a new one.
    HexCreatureManager(uint64_t id, HexWorld* world, const HexCoord& spawnPos, std::vector<SpawnDef> spawnDefs,
                       uint32_t maxCreatures, uint32_t maxPopulation, uint32_t spawnDelay, uint32_t nextSpawnTick);
    virtual ~HexCreatureManager();
    HexCreatureManager(const HexCreatureManager&) = delete;
    HexCreatureManager& operator=(const HexCreatureManager&) = delete;

    // The total weight and the first scheduling: at tick, or (0) 1 to 100
    // ticks from now (the next tick for a spawn delay of 0). A spawner
    // without definitions is never scheduled.
    void initialize(uint32_t tick);
    // The spawn step: caps first, then a spawn when no player is near.
    void processTickEvent(HexEvent* event);
    // Creates one creature of a drawn type at the spawn cell and adopts it;
    // nothing when the draw finds no known creature type.
    void spawnCreature();
    // Counts the creature as this spawner's, watches its destruction and
    // announces CREATURE_SPAWNED_EVENT.
    void addCreature(uint64_t creatureId);
    // For a spawner rebuilt from a save that had nothing scheduled: when it
    // already keeps its full count its fresh step would only find it full, so
    // it stays idle, as it was saved.
    void stayIdleWhenFull();
    // Forgets a destroyed creature and, when idle, schedules the next spawn step.
    void processCreatureDestroyedEvent(HexEvent* event);
    // True when no player's creature stands near the spawn cell.
    bool isSpawnPosIsolated() const;
    // Whether a creature at pos blocks spawning at spawnPos.
    static bool blocksSpawning(const HexCoord& pos, const HexCoord& spawnPos);
    // The definition a draw r (0 to total weight - 1) chooses; null when the
    // running sum never exceeds r (every weight 0).
    const SpawnDef* chooseSpawnDef(uint32_t r) const;

    uint64_t getId() const { return id; }
    HexCoord getSpawnPos() const { return spawnPos; }
    const std::vector<SpawnDef>& getSpawnDefs() const { return spawnDefs; }
    // The max creatures limit (not the current count).
    uint32_t getNumCreatures() const { return maxCreatures; }
    uint32_t getMaxPopulation() const { return maxPopulation; }
    uint32_t getSpawnDelay() const { return spawnDelay; }
    // The tick of the scheduled spawn step; 0 while idle.
    uint32_t getNextSpawnTick() const;
    const std::vector<uint64_t>& getAllManagedCreatures() const { return managedCreatures; }
    uint32_t getTotalWeight() const { return totalWeight; }

private:
    void scheduleSpawnStep(uint32_t tick, std::string_view label);
    void reschedule(std::string_view label);
    void becomeIdle();
    bool populationCapReached() const;

    uint64_t id;
    HexWorld* world;                                                        // not owned
    HexCoord spawnPos;                                                      // where creatures appear
    std::vector<SpawnDef> spawnDefs;                                        // in definition order
    uint32_t totalWeight = 1;                                               // sum of the weights; 1 when that is 0
    uint32_t maxCreatures;                                                  // most of its creatures alive at once
    uint32_t maxPopulation;                                                 // world-wide cap per type; 0 none
    uint32_t spawnDelay;                                                    // ticks between spawn steps; 0 spawns once
    uint32_t nextSpawnTick = 0;                                             // tick of the (last) scheduled spawn step
    std::vector<uint64_t> managedCreatures;                                 // adopted creature ids, in adoption order
    std::map<uint64_t, std::unique_ptr<EventSubscription>> creatureWatches; // destruction watch per creature
    std::unique_ptr<EventSubscription> spawnSubscription;                   // the scheduled spawn step; null while idle
};
