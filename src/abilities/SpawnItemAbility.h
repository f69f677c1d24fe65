// Puts new items of one type on the ground around a targeted cell (TYPE
// SPAWN_ITEM), in a fixed pattern of column offsets from the target,
// optionally after a projectile has flown there; for throwing things that
// lie on the ground afterwards. A cell off the target follows the ground
// within one level up or down; a cell that is not free for the item when the
// items are made is skipped silently.
//
// Server only, main thread.
#pragma once

#include "HexFileLoader.h"
#include "abilities/HexAbility.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class EventSubscription;
class HexAbilityLibrary;

class SpawnItemAbility : public HexAbility {
public:
    SpawnItemAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                     uint64_t iconId, uint64_t instanceId, uint64_t itemType, int32_t maxRange,
                     uint64_t projectileEffectId, std::vector<HexCoord2d> offsets);
    ~SpawnItemAbility() override;

    // Reads a SPAWN_ITEM definition: ITEM (a name looked up each time an
    // instance is made), MAX_RANGE (default 1), PROJECTILE_EFFECT and TILE
    // lines (default the single offset (0, 0)); always TARGET_GROUND,
    // ALL_GROUPS, no cooldown and usable from inventory by default.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    uint64_t getItemType() const { return itemType; }
    int32_t getMaxRange() const { return maxRange; }
    uint64_t getProjectileEffectId() const { return projectileEffectId; }
    const std::vector<HexCoord2d>& getOffsets() const { return offsets; }
    std::size_t getPendingArrivalCount() const { return pendingArrivals.size(); }

    // The cells the items would take for that target on today's terrain.
    std::vector<HexCoord> getSpawnPositions(const HexCoord& target) const;
    // One item at the cell, when the cell is free for it.
    void spawnItem(const HexCoord& cell, int32_t orientation, uint64_t creatorId);
    void spawnItems(HexCoord target, int32_t orientation, uint64_t creatorId);

protected:
    // 12 beyond the range (column distance or height); 7 when no spawn cell
    // is free for the item.
    ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                          uint64_t targetId) override;
    void execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId) override;

private:
    uint64_t itemType;
    int32_t maxRange;
    uint64_t projectileEffectId; // 0 spawns at once
    std::vector<HexCoord2d> offsets;
    // (arrival tick, its spawn) of the projectiles in flight.
    std::vector<std::pair<uint32_t, std::unique_ptr<EventSubscription>>> pendingArrivals;
};
