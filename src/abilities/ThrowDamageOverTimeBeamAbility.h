// A thrown beam that leaves damage over time (TYPE
// THROW_DAMAGE_OVER_TIME_BEAM). The user throws a projectile at a cell; when
// it lands, each cell of the beam pattern (turned with the throw's direction)
// shows a pre-attack effect after its delay and then strikes: every creature
// on it but the thrower suffers one attack with the ability's damage dice,
// and one that takes damage also gets damage over time whose amount per step
// is the damage it just took.
//
// A new use cancels the cells of the previous use that have not struck yet;
// attacks already started still resolve. Server only, main thread.
#pragma once

#include "HexFileLoader.h"
#include "abilities/AbilityAttackTracker.h"
#include "abilities/BeamTileDef.h"
#include "abilities/DamageOverTimeProperties.h"
#include "abilities/HexAbility.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class EventSubscription;
class HexAbilityLibrary;
class HexEvent;

class ThrowDamageOverTimeBeamAbility : public HexAbility {
public:
    ThrowDamageOverTimeBeamAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                                   uint64_t iconId, uint64_t instanceId, uint64_t attackEffectId,
                                   uint64_t preAttackEffectId, uint64_t projectileEffectId, uint64_t damageRollId,
                                   int32_t range, std::vector<BeamTileDef> beamTiles, std::string damageOverTimeName,
                                   uint32_t tickInterval, uint32_t duration,
                                   HexDamageOverTimeManager::DecayType decayType, double decayValue,
                                   std::string statusIcon, std::string statusDescription, bool causesBlood,
                                   uint64_t damageOverTimeEffectId);
    ~ThrowDamageOverTimeBeamAbility() override;

    // Reads a THROW_DAMAGE_OVER_TIME_BEAM definition: ATTACK_DAMAGE,
    // MAX_RANGE, ATTACK_EFFECT, PRE_ATTACK_EFFECT, PROJECTILE_EFFECT,
    // TILE_AND_DELAY lines and the DAMAGE_OVER_TIME_ keys; records the throw
    // timing. Always TARGET_GROUND; ALL_GROUPS and 200 ticks by default.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    const std::vector<BeamTileDef>& getBeamTiles() const { return beamTiles; }
    const DamageOverTimeProperties& getDamageOverTime() const { return damageOverTime; }
    uint64_t getDamageRollId() const { return damageRollId; }
    int32_t getRange() const { return range; }
    uint64_t getAttackEffectId() const { return attackEffectId; }
    uint64_t getPreAttackEffectId() const { return preAttackEffectId; }
    uint64_t getProjectileEffectId() const { return projectileEffectId; }
    std::size_t getTrackCount() const { return tracker.size(); }

    // The two steps of one beam cell.
    void makeAttackStart(uint64_t executorId, const HexCoord& cell);
    void makeAttackEnd(uint64_t executorId, const HexCoord& cell);
    // The outcome of one cell attack.
    void processDamageEvent(HexEvent* event, uint64_t executorId, uint64_t victimId);

protected:
    // 12 when the cell is farther than the range (column distance or height)
    // or the line from the user to it is blocked.
    ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                          uint64_t targetId) override;
    void execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId) override;

private:
    uint64_t attackEffectId;    // on a cell when it strikes; 0 none
    uint64_t preAttackEffectId; // on a cell before it strikes; its duration is the wait
    uint64_t projectileEffectId;
    uint64_t damageRollId;
    int32_t range;
    std::vector<BeamTileDef> beamTiles; // for a throw along direction 2
    DamageOverTimeProperties damageOverTime;
    std::vector<std::unique_ptr<EventSubscription>> pendingSteps; // the cells of the last use
    AbilityAttackTracker tracker; // last: its callbacks use the fields above
};
