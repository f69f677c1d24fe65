// Stat effects for a while (TYPE TEMPORARY_STAT): a set of effects (stronger,
// faster, another look, a dice bonus) put on the user, or on a targeted
// creature when the target type is TARGET_CREATURE, for a fixed number of
// ticks, optionally after a projectile. From the use until the effects end
// the ability refuses new uses. The source ids of the effects are fixed per
// instance, so one instance never stacks with itself.
//
// Server only, main thread.
#pragma once

#include "HexFileLoader.h"
#include "abilities/HexAbility.h"
#include "creatures/HexCreature.h"

#include <cstdint>
#include <memory>
#include <vector>

class EventSubscription;
class HexAbilityLibrary;

class TemporaryStatAbility : public HexAbility {
public:
    TemporaryStatAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                         uint64_t iconId, uint64_t statusIconId, uint64_t instanceId,
                         std::vector<HexCreature::StatEffect> effects, uint32_t duration, uint64_t effectId,
                         uint64_t projectileEffectId, int32_t range);
    ~TemporaryStatAbility() override;

    // Reads a TEMPORARY_STAT definition: TARGET_TYPE (default TARGET_SELF),
    // effect groups of EFFECT_TYPE, PROPERTY, EFFECT_VALUE and APPLIES_TO,
    // DURATION, STATUS_ICON, MAX_RANGE, EFFECT and PROJECTILE_EFFECT.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    // The configured effects (type, property, value).
    const std::vector<HexCreature::StatEffect>& getEffects() const { return effects; }
    const std::vector<uint64_t>& getSourceIds() const { return sourceIds; }
    uint32_t getDuration() const { return duration; }
    int32_t getRange() const { return range; }
    uint64_t getStatusIconId() const { return statusIconId; }
    uint64_t getEffectId() const { return effectId; }
    uint64_t getProjectileEffectId() const { return projectileEffectId; }
    // The creature carrying or about to receive the effects; 0 while idle.
    uint64_t getAffectedCreature() const { return affectedCreature; }

    void applyEffects(uint64_t creatureId);
    void endEffect();

protected:
    // 13 while a use is pending or lasting; for TARGET_CREATURE, 6 without a
    // target and 12 out of reach (a range of 0 or less tests no reach).
    ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                          uint64_t targetId) override;
    void execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId) override;

private:
    std::vector<HexCreature::StatEffect> effects;
    std::vector<uint64_t> sourceIds; // one per effect, made with the instance
    uint32_t duration;               // ticks
    uint64_t effectId;               // at the affected creature when applied; 0 none
    uint64_t projectileEffectId;     // 0 applies at once
    int32_t range;                   // 0 or less: no reach test
    uint64_t statusIconId;
    uint64_t affectedCreature = 0;
    std::unique_ptr<EventSubscription> pendingApplication;
    std::unique_ptr<EventSubscription> end;
};
