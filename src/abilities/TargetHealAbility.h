// A heal sent to a targeted creature (TYPE TARGET_HEAL): shown as a
// projectile, it raises one property of the target (by default its current
// health) by a dice roll when it lands, and shows the rolled amount as a
// floating text. At most one heal of an ability is in flight: a new use
// cancels the landing of the previous one.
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

class TargetHealAbility : public HexAbility {
public:
    TargetHealAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                      uint64_t iconId, uint64_t instanceId, uint64_t healEffectId, uint64_t projectileEffectId,
                      HexCreature::Property healedProperty, uint64_t healRollId, int32_t range,
                      uint64_t textEffectId);
    ~TargetHealAbility() override;

    // Reads a TARGET_HEAL definition: HEAL_VALUE, PROPERTY (default
    // CURRENT_HEALTH), MAX_RANGE, EFFECT, PROJECTILE_EFFECT and TEXT_EFFECT;
    // always TARGET_CREATURE, ALL_GROUPS and 200 ticks by default.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    HexCreature::Property getHealedProperty() const { return healedProperty; }
    uint64_t getHealRollId() const { return healRollId; }
    int32_t getRange() const { return range; }
    uint64_t getHealEffectId() const { return healEffectId; }
    uint64_t getProjectileEffectId() const { return projectileEffectId; }
    uint64_t getTextEffectId() const { return textEffectId; }

    // Lands the heal: nothing on a dead target; the amount is applied as rolled.
    void applyHeal(uint64_t healerId, uint64_t targetId);

protected:
    // 12 unless the target is within the range with a clear line (the ranged
    // reach rule, whatever the definition).
    ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                          uint64_t targetId) override;
    void execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId) override;

private:
    uint64_t healEffectId;       // at the target when the heal lands; 0 none
    uint64_t projectileEffectId; // the flight; 0 lands at once
    HexCreature::Property healedProperty;
    uint64_t healRollId;
    int32_t range;
    uint64_t textEffectId; // shows the amount; 0 none
    std::vector<std::unique_ptr<EventSubscription>> pendingLandings; // of the last use
};
