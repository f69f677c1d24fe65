// A beam thrown at a cell within range (TYPE THROW_BEAM): a projectile flies
// from the user to the landing cell, and the pattern spreads around that
// cell, turned along the throw, with the warning and strike phases, attacks
// and loot of the generic beam. Aimed at a tile the beam can loot (a plant on
// the ground) it lands on the cell below, so that the landing cell's loot
// step takes the aimed tile. Lines of sight run from the landing point.
#pragma once

#include "HexFileLoader.h"
#include "abilities/BeamLoot.h"
#include "abilities/BeamPhaseSchedule.h"
#include "abilities/BeamTileDef.h"
#include "abilities/HexAbility.h"

#include <cstdint>
#include <vector>

class HexAbilityLibrary;

class GenericThrowBeamAbility : public HexAbility {
public:
    GenericThrowBeamAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                            uint64_t iconId, uint64_t instanceId, uint64_t attackEffect, uint64_t preAttackEffect,
                            uint64_t projectileEffect, uint64_t attackDamage, int32_t maxRange,
                            const std::vector<BeamTileDef>& tiles, const BeamLoot& loot);

    // The keys of GENERIC_BEAM with PROJECTILE_EFFECT and MAX_RANGE;
    // TARGET_GROUND; records the type's throw timing.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    void makeAttackStart(uint64_t userId, const HexCoord& cell);
    void makeAttackEnd(uint64_t userId, const HexCoord& cell);
    // The target, or the cell under it when the beam loots the target's tile.
    HexCoord getLandingPos(const HexCoord& target) const;
    std::size_t getPendingCount() const { return pending.size(); }

protected:
    // Range (columns or heights) and a clear line from the user's clearance
    // height to the landing point; CANNOT_REACH otherwise.
    ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                          uint64_t targetId) override;
    void execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId) override;

private:
    uint64_t attackEffect;     // 0 none
    uint64_t preAttackEffect;  // 0 none
    uint64_t projectileEffect; // 0: the beam lands at once
    uint64_t attackDamage;     // dice-roll id; 0 none
    int32_t maxRange;          // columns and heights
    std::vector<BeamTileDef> tileDefs;
    BeamLoot loot;
    BeamPhaseSchedule pending;
};
