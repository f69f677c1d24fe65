// Terrain that grows out of the ground around the user for a while (TYPE
// GENERIC_RAISE): each cell of the pattern, turned to the user's facing,
// shows a warning effect and a warning's duration later takes a temporary
// tile of the configured type in the open space above walkable ground. The
// tile is a temporary terrain effect (EffectAddTerrain) owned by the world's
// effect manager, so it outlives the ability, is saved with the world and
// gets its former type back after its duration once no creature stands in it.
//
// A raise never writes outside the terrain, and never raises a cell that
// another temporary tile already holds (its restore would then keep the
// raised type for good). A TILE_TYPE that no tile bears raises type 0, the
// built-in empty space.
#pragma once

#include "HexFileLoader.h"
#include "abilities/BeamPhaseSchedule.h"
#include "abilities/BeamTileDef.h"
#include "abilities/HexAbility.h"

#include <cstdint>
#include <string>
#include <vector>

class HexAbilityLibrary;
class HexTile;

class GenericRaiseAbility : public HexAbility {
public:
    using RaiseTileDef = ::RaiseTileDef;

    GenericRaiseAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                        uint64_t iconId, uint64_t instanceId, uint64_t raiseEffect, uint64_t preRaiseEffect,
                        int32_t tileType, uint32_t tileDuration, const std::vector<RaiseTileDef>& tiles);

    // TILE_TYPE, TILE_DURATION (3000), RAISE_EFFECT, PRE_RAISE_EFFECT and
    // TILE_AND_DELAY; TARGET_SELF.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    void startPreEffect(const HexCoord& cell);
    void startRaise(const HexCoord& cell);
    std::size_t getPendingCount() const { return pending.size(); }

    // Whether a tile may be raised at the cell now: inside the terrain, open
    // unseen space resting on walkable ground, not already a temporary tile,
    // and, for a tile that blocks creatures, with nobody on the ground below.
    static bool canRaiseTileAt(HexWorld* world, const HexCoord& cell, uint64_t tileType, bool passable);
    // No creature occupies or stands on the tile.
    static bool isTileClear(const HexTile& tile);
    // Raises the tile when canRaiseTileAt allows it, with the raise effect.
    static void raiseTile(const HexAbility& ability, const HexCoord& cell, uint64_t tileType, bool passable,
                          uint32_t duration, uint64_t raiseEffect);
    // A new use of a pattern around its user: cancels what is left of the
    // last use and schedules the cells around the user's position, turned to
    // its facing, from now; the warning effect's duration parts the phases.
    static void scheduleAroundUser(const HexAbility& ability, BeamPhaseSchedule& pending, uint64_t executorId,
                                   const std::vector<RaiseTileDef>& tiles, BeamPhaseSchedule::RaiseSightEnd sightEnd,
                                   uint64_t preRaiseEffect, const BeamPhaseSchedule::CellPhase& warning,
                                   const BeamPhaseSchedule::CellPhase& strike, const std::string& label);

protected:
    void execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId) override;

private:
    uint64_t raiseEffect;    // played on a raised cell; 0 none
    uint64_t preRaiseEffect; // warning on a cell; its duration parts the phases; 0 none
    int32_t tileType;        // tile type id of the raised tile
    bool raisedTilePassable; // the raised type lets creatures through
    uint32_t tileDuration;   // ticks a raised tile stays at least
    std::vector<RaiseTileDef> tileDefs;
    BeamPhaseSchedule pending;
};
