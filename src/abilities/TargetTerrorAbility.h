// Terror on one targeted creature (TYPE TARGET_TERROR): after an optional
// projectile and an optional warning effect the target is terrified for a
// while and flees from the user. Each target has at most one pending step; a
// new use on the same target replaces it, uses on different targets run side
// by side.
//
// Server only, main thread.
#pragma once

#include "HexFileLoader.h"
#include "abilities/HexAbility.h"
#include "abilities/HexTerrorEffects.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class EventSubscription;
class HexAbilityLibrary;

class TargetTerrorAbility : public HexAbility {
public:
    TargetTerrorAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                        uint64_t iconId, uint64_t instanceId, uint64_t effectId, uint64_t preEffectId,
                        uint64_t projectileEffectId, uint64_t statusIconId, uint32_t duration, int32_t range);
    ~TargetTerrorAbility() override;

    // Reads a TARGET_TERROR definition: MAX_RANGE, DURATION (default 200),
    // STATUS_ICON, EFFECT, PRE_EFFECT and PROJECTILE_EFFECT; always
    // TARGET_CREATURE, ALL_GROUPS and 200 ticks by default.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    // Whether this ability holds the creature in terror now.
    bool isTerrifying(uint64_t creatureId) const { return terrors.isTerrified(creatureId); }
    bool hasPendingStep(uint64_t targetId) const { return pending.count(targetId) != 0; }
    uint32_t getDuration() const { return duration; }
    int32_t getRange() const { return range; }
    uint64_t getEffectId() const { return effectId; }
    uint64_t getPreEffectId() const { return preEffectId; }
    uint64_t getProjectileEffectId() const { return projectileEffectId; }
    uint64_t getStatusIconId() const { return statusIconId; }

    // The projectile arrived: the warning effect, or the terror at once.
    void landProjectile(uint64_t userId, uint64_t targetId);
    void applyTerror(uint64_t userId, uint64_t targetId);

protected:
    // 6 for no target, oneself or a dead or invalid target; 12 out of reach.
    ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                          uint64_t targetId) override;
    void execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId) override;

private:
    bool isLiving(uint64_t creatureId) const;
    // The target's next step at the tick, replacing a pending one; at once
    // when the tick is now.
    void schedule(uint64_t targetId, uint32_t tick, std::function<void()> step);

    uint64_t effectId;           // at the target when the terror starts; 0 none
    uint64_t preEffectId;        // warning at the target; its duration delays the terror
    uint64_t projectileEffectId; // 0: no flight
    uint64_t statusIconId;
    uint32_t duration; // ticks of terror
    int32_t range;
    HexTerrorEffects terrors;
    std::map<uint64_t, std::unique_ptr<EventSubscription>> pending; // target id -> its next step
};
