// An attack on one creature that leaves damage over time on it when it hits
// (TYPE DAMAGE_OVER_TIME_ATTACK). A use asks the combat handler for one
// attack with the ability's own roll, type, range and effects and follows it
// by its track: a hit plays the attack effect on the victim and starts a
// damage-over-time effect whose damage per step is the damage the hit dealt,
// credited to the attacker; a blocked attack plays the attack effect only; an
// unreachable target ends the attack silently. An optional target list
// restricts the creatures it may be used on.
//
// Nothing is subscribed before a use. Main thread only.
#pragma once

#include "HexFileLoader.h"
#include "abilities/AbilityCreatureAttack.h"
#include "abilities/DamageOverTimeProperties.h"
#include "abilities/HexAbility.h"

#include <cstdint>

class HexAbilityLibrary;
class HexEvent;

class DamageOverTimeAttackAbility : public HexAbility {
public:
    DamageOverTimeAttackAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                                uint64_t iconId, uint64_t instanceId, const AbilityCreatureAttack::Settings& attack,
                                uint64_t targetListId, const DamageOverTimeProperties& damageOverTime);

    // Reads a DAMAGE_OVER_TIME_ATTACK definition and registers its factory.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    const AbilityCreatureAttack::Settings& getAttackSettings() const { return attack.getSettings(); }
    uint64_t getTargetListId() const { return targetListId; }
    const DamageOverTimeProperties& getDamageOverTime() const { return damageOverTime; }
    // Attacks started whose outcome has not arrived.
    std::size_t getTrackedAttackCount() const { return attack.getTracker().size(); }

protected:
    ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                          uint64_t targetId) override;
    void execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId) override;

private:
    void processDamageEvent(HexEvent* event, uint64_t executorId, uint64_t targetId);

    AbilityCreatureAttack attack;
    uint64_t targetListId; // creature list of the allowed targets, 0 any
    DamageOverTimeProperties damageOverTime;
};
