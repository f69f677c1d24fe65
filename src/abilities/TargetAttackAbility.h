// An attack on one targeted creature (TYPE TARGET_ATTACK), rolled with the
// ability's own damage dice and resolved by the combat handler like any
// other attack. The kind follows its own attacks by track id to show a
// pre-attack effect when the projectile arrives and an attack effect when the
// hit is resolved; damage, defence and death stay the combat handler's.
// Several attacks may be in flight at once, each under its own track.
//
// Server only, main thread.
#pragma once

#include "HexFileLoader.h"
#include "abilities/AbilityAttackTracker.h"
#include "abilities/HexAbility.h"

#include <cstdint>
#include <map>
#include <memory>

class EventSubscription;
class HexAbilityLibrary;
class HexEvent;

class TargetAttackAbility : public HexAbility {
public:
    TargetAttackAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                        uint64_t iconId, uint64_t instanceId, uint64_t attackEffectId, uint64_t preAttackEffectId,
                        uint64_t projectileEffectId, HexCombatHandler::AttackType attackType, uint64_t damageRollId,
                        int32_t range);
    ~TargetAttackAbility() override;

    // Reads a TARGET_ATTACK definition: ATTACK_DAMAGE, ATTACK_TYPE (default
    // RANGED_ATTACK_TYPE), MAX_RANGE, ATTACK_EFFECT, PRE_ATTACK_EFFECT and
    // PROJECTILE_EFFECT; always TARGET_CREATURE, ALL_GROUPS and 200 ticks.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    HexCombatHandler::AttackType getAttackType() const { return attackType; }
    uint64_t getDamageRollId() const { return damageRollId; }
    int32_t getRange() const { return range; }
    uint64_t getAttackEffectId() const { return attackEffectId; }
    uint64_t getPreAttackEffectId() const { return preAttackEffectId; }
    uint64_t getProjectileEffectId() const { return projectileEffectId; }
    // Attacks still waiting for their outcome.
    std::size_t getTrackCount() const { return tracker.size(); }

    // The callbacks of one attack's track.
    void processAttackStartEvent(HexEvent* event, uint64_t targetId);
    void startPreEffect(uint64_t targetId);
    void processHitEvent(HexEvent* event);
    void processAttackUnreachableEvent(HexEvent* event);

protected:
    // 12 ("You can't reach there") unless the target is within reach.
    ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                          uint64_t targetId) override;
    void execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId) override;

private:
    uint64_t attackEffectId;     // at the target when the hit is resolved; 0 none
    uint64_t preAttackEffectId;  // at the target when the projectile arrives; its duration delays the hit
    uint64_t projectileEffectId; // the flight; its per-tile duration times the flight
    HexCombatHandler::AttackType attackType;
    uint64_t damageRollId;
    int32_t range;
    // Pending pre-attack effects by track id; dropped with their track.
    std::map<uint64_t, std::unique_ptr<EventSubscription>> preEffects;
    AbilityAttackTracker tracker; // last: its callbacks use the fields above
};
