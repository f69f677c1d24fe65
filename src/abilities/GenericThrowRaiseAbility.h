// A raise thrown at a cell within range (TYPE THROW_RAISE): a projectile flies
// to the target cell, and the pattern, turned along the throw, raises its
// temporary tiles around that cell with the rules of GenericRaiseAbility.
// Every raise phase prints a diagnostic line, whether or not a tile rises.
#pragma once

#include "HexFileLoader.h"
#include "abilities/BeamPhaseSchedule.h"
#include "abilities/BeamTileDef.h"
#include "abilities/HexAbility.h"

#include <cstdint>
#include <vector>

class HexAbilityLibrary;

class GenericThrowRaiseAbility : public HexAbility {
public:
    using RaiseTileDef = ::RaiseTileDef;

    GenericThrowRaiseAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                             uint64_t iconId, uint64_t instanceId, uint64_t raiseEffect, uint64_t preRaiseEffect,
                             uint64_t projectileEffect, int32_t maxRange, int32_t tileType, uint32_t tileDuration,
                             const std::vector<RaiseTileDef>& tiles);

    // The keys of GENERIC_RAISE with PROJECTILE_EFFECT and MAX_RANGE; TARGET_GROUND.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    void startPreEffect(const HexCoord& cell);
    void startRaise(const HexCoord& cell);
    std::size_t getPendingCount() const { return pending.size(); }

protected:
    // Range (columns or heights) and a clear line from the user's clearance
    // height to one above the target; CANNOT_REACH otherwise.
    ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                          uint64_t targetId) override;
    void execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId) override;

private:
    uint64_t raiseEffect;      // 0 none
    uint64_t preRaiseEffect;   // 0 none
    uint64_t projectileEffect; // 0: the pattern starts at once
    int32_t maxRange;          // columns and heights
    int32_t tileType;          // tile type id of the raised tile
    bool raisedTilePassable;   // the raised type lets creatures through
    uint32_t tileDuration;     // ticks
    std::vector<RaiseTileDef> tileDefs;
    BeamPhaseSchedule pending;
};
