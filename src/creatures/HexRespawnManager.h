// The respawn checkpoints: places where a player's creature comes back to
// life. World generation adds them (its connection rooms) and saved games
// bring them back. The manager follows the movements of the players'
// creatures and records, per creature, the checkpoint it reached last; the
// main creature manager asks it where a dead creature revives. A creature's
// checkpoint outlives the creature object and is saved with the world (the
// two tables are read and restored by the saved-game code). City citizens
// never take a checkpoint. Server only.
//
// Main thread only, in event callbacks and during world creation or loading.
#pragma once

#include "geometry/HexCoord.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class EventSubscription;
class HexEvent;
class HexWorld;

class HexRespawnManager {
public:
    // One checkpoint.
    struct RespawnCheckpointDef {
        HexCoord pos;     // where the creature revives; its level is the reference level
        int32_t dist = 0; // reach in columns (heights ignored)
        bool operator==(const RespawnCheckpointDef&) const = default;
    };

    // Levels above or below the checkpoint's from which it is still reached.
    static constexpr int32_t REACH_HEIGHT = 2;

    // Subscribes to MAIN_CREATURE_CREATED_EVENT.
    explicit HexRespawnManager(HexWorld* world);
    virtual ~HexRespawnManager();
    HexRespawnManager(const HexRespawnManager&) = delete;
    HexRespawnManager& operator=(const HexRespawnManager&) = delete;

    // Follows the named creature when it is a player's.
    void processMainCreatureCreatedEvent(HexEvent* event);
    // Watches the creature's movements and destruction (replacing older watches).
    void followCreature(uint64_t creatureId);
    // Records the checkpoint the moved creature reached (the highest id when several).
    void processCreatureUpdatePosEvent(HexEvent* event);
    // Ends the watches; the creature's checkpoint stays.
    void processCreatureDestroyedEvent(HexEvent* event);

    // A saved checkpoint under its id, replacing one of that id.
    void addRespawnCheckpoint(uint64_t checkpointId, const RespawnCheckpointDef& def);
    // A new checkpoint under a fresh id (world generation).
    void addRespawnCheckpoint(const RespawnCheckpointDef& def);
    // Sets or replaces the creature's checkpoint (loading).
    void setCreatureCheckpoint(uint64_t creatureId, uint64_t checkpointId);
    // The position of the creature's checkpoint; none when it has none or
    // its checkpoint is unknown.
    std::optional<HexCoord> getCreatureRespawnPos(uint64_t creatureId) const;
    // Whether a creature at pos reaches the checkpoint.
    static bool reaches(const HexCoord& pos, const RespawnCheckpointDef& def);

    const std::map<uint64_t, RespawnCheckpointDef>& getAllCheckpointsDefs() const { return checkpointDefs; }
    const std::map<uint64_t, uint64_t>& getAllCreaturesCheckpoints() const { return creatureCheckpoints; }

private:
    HexWorld* world; // not owned
    std::map<uint64_t, RespawnCheckpointDef> checkpointDefs; // checkpoint id -> checkpoint
    std::map<uint64_t, uint64_t> creatureCheckpoints; // creature id -> checkpoint reached last (may be unknown)
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
    std::map<uint64_t, std::unique_ptr<EventSubscription>> positionSubscriptions;  // per followed creature
    std::map<uint64_t, std::unique_ptr<EventSubscription>> destroyedSubscriptions; // per followed creature
};
