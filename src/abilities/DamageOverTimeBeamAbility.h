// A beam cast from the user along the way it faces (TYPE
// DAMAGE_OVER_TIME_BEAM) whose hits burn on: each struck cell attacks every
// creature on it but the user, each attack followed by a track id of its
// own, and a hit starts a damage-over-time instance on the victim dealing
// the hit's damage every interval. A defended attack leaves nothing. Unlike
// the generic beam it exempts no cell from its line test and loots nothing.
// A new use cancels the cells still due; attacks already started are still
// followed.
#pragma once

#include "HexFileLoader.h"
#include "abilities/AbilityAttackTracker.h"
#include "abilities/BeamPhaseSchedule.h"
#include "abilities/BeamTileDef.h"
#include "abilities/DamageOverTimeProperties.h"
#include "abilities/HexAbility.h"

#include <cstdint>
#include <vector>

class HexAbilityLibrary;
class HexEvent;

class DamageOverTimeBeamAbility : public HexAbility {
public:
    DamageOverTimeBeamAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                              uint64_t iconId, uint64_t instanceId, uint64_t attackEffect, uint64_t preAttackEffect,
                              uint64_t damageRoll, const std::vector<BeamTileDef>& tiles,
                              const DamageOverTimeProperties& damageOverTime);
    ~DamageOverTimeBeamAbility() override;

    // ATTACK_DAMAGE, ATTACK_EFFECT, PRE_ATTACK_EFFECT, TILE_AND_DELAY and the
    // DAMAGE_OVER_TIME_ keys; TARGET_SELF.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    void makeAttackStart(uint64_t executorId, const HexCoord& cell);
    void makeAttackEnd(uint64_t executorId, const HexCoord& cell);
    // A hit: the damage-over-time instance, dealing the hit's damage per step.
    void processDamageEvent(HexEvent* event, uint64_t executorId, uint64_t targetId);

    std::size_t getPendingCount() const { return pending.size(); }
    std::size_t getTrackedAttackCount() const { return attacks.size(); }

protected:
    void execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId) override;

private:
    uint64_t attackEffect;    // played on a struck cell; 0 none
    uint64_t preAttackEffect; // warning on a cell; 0 none
    uint64_t damageRoll;      // dice-roll id; 0 none
    std::vector<BeamTileDef> tileDefs;
    DamageOverTimeProperties damageOverTime;
    AbilityAttackTracker attacks; // the attacks of phase 2 whose outcome is due
    BeamPhaseSchedule pending;
};
