// Food (TYPE NUTRITION_CONSUMABLE): an item ability that raises the eater's
// nutrition with diminishing returns and moves the food item into the eater's
// stomach. A creature with a diet (an item list) eats only the foods on it.
#pragma once

#include "HexFileLoader.h"
#include "abilities/HexAbility.h"

#include <cstdint>

class HexAbilityLibrary;

class NutritionConsumableAbility : public HexAbility {
public:
    NutritionConsumableAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                               uint64_t iconId, uint64_t instanceId, int32_t nutritionValue, uint64_t effectId);

    // Reads a NUTRITION_CONSUMABLE definition (NUTRITION_VALUE, EFFECT) and
    // registers its factory.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    // The nutrition after eating food of this value at current of max: the
    // value scaled by the room left, (1 - current / max) * value + current,
    // truncated, and never above max. A maximum of 0 or less leaves no room,
    // so the current value stays.
    static int32_t nutritionAfterEating(int32_t current, int32_t max, int32_t value);

    int32_t getNutritionValue() const { return nutritionValue; }
    uint64_t getEffectId() const { return effectId; }

protected:
    ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                          uint64_t targetId) override;
    void execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId) override;

private:
    int32_t nutritionValue; // gained by eating at zero nutrition
    uint64_t effectId;      // played on the eater; 0 none
};
