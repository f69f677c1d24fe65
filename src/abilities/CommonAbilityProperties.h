// What every ability definition sets, whatever its kind: the three values its
// kind's constructor takes (target type, delay group, icon) and the costs,
// cooldown and dice settings the library applies to each new instance. A
// kind's loader fills in its own start values before the definition's keys
// are read; the record itself has no defaults that mean anything.
#pragma once

#include "abilities/HexAbility.h"
#include "combat/HexCombatHandler.h"

#include <cstdint>

struct CommonAbilityProperties {
    HexAbility::TargetType targetType = HexAbility::TARGET_NONE;
    HexAbility::DelayGroup delayGroup = HexAbility::NO_GROUP;
    uint64_t icon = 0;          // image id
    uint32_t cooldown = 0;      // ticks
    int32_t staminaCost = 0;
    HexAbility::ManaCosts manaCosts{}; // indexed by ManaColor
    int32_t nutritionCost = 0;
    bool usableFromInventory = false;
    HexCombatHandler::DiceType diceType = HexCombatHandler::NO_DICE;
    int32_t diceMultiplier = 1;

    // The start values of most active kinds: the target type fixed by the
    // kind, ALL_GROUPS, no icon, cooldown 200, no costs, no dice, multiplier 1.
    static CommonAbilityProperties activeKind(HexAbility::TargetType targetType) {
        CommonAbilityProperties common;
        common.targetType = targetType;
        common.delayGroup = HexAbility::ALL_GROUPS;
        common.cooldown = 200;
        return common;
    }
};
