// An ability that cannot be used: while a creature has it among its current
// abilities (its own or an equipped item's), the creature carries one stat
// effect under the ability's id, and loses it when it no longer has it. It
// serves the PASSIVE_STAT definitions and the implicit passive-statistic
// types the item library makes (an item's DEFENSE_BONUS).
//
// Main thread only: it learns its owner from ABILITY_UPDATE_EVENT.
#pragma once

#include "HexFileLoader.h"
#include "abilities/HexAbility.h"
#include "creatures/HexCreature.h"

#include <cstdint>
#include <memory>

class EventSubscription;
class HexAbilityLibrary;
class HexEvent;

class PassiveStatAbility : public HexAbility {
public:
    // The status icon id stands between the icon id and the instance id.
    PassiveStatAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                       uint64_t iconId, uint64_t statusIconId, uint64_t instanceId, HexCreature::Property property,
                       HexCreature::StatEffectType effectType, int32_t value);
    // Takes the effect off its owner, so a destroyed ability leaves none behind.
    ~PassiveStatAbility() override;

    // Reads a PASSIVE_STAT definition and registers its factory.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    // Takes the creature as owner when it has gained the ability, drops the
    // effect when its owner has lost it.
    void processAbilityUpdateEvent(HexEvent* event);

    uint64_t getOwnerId() const { return ownerId; }
    // The effect the owner carries.
    HexCreature::StatEffect getStatEffect() const;

protected:
    ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                          uint64_t targetId) override;

private:
    HexCreature::Property property;
    HexCreature::StatEffectType effectType;
    int32_t value;          // a dice-bonus id for STAT_DICE_BONUS
    uint64_t statusIconId;  // 0 none
    uint64_t ownerId = 0;   // the creature carrying the effect, 0 none
    std::unique_ptr<EventSubscription> updateSubscription;
};
