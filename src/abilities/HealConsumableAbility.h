// A potion (TYPE HEAL_CONSUMABLE): the user spreads a dice roll over a list
// of its properties (HexHealDistribution) and the item that carries the
// ability is consumed, even when nothing could be given. The target of a use
// is ignored, and only the cooldown and the costs can refuse it.
#pragma once

#include "HexFileLoader.h"
#include "abilities/HexAbility.h"
#include "creatures/HexCreature.h"

#include <cstdint>
#include <vector>

class HexAbilityLibrary;

class HealConsumableAbility : public HexAbility {
public:
    HealConsumableAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                          uint64_t iconId, uint64_t instanceId, std::vector<HexCreature::Property> healedProperties,
                          uint64_t healRollId, uint64_t textEffectId, uint64_t effectId);

    // Reads a HEAL_CONSUMABLE definition and registers its factory: each
    // PROPERTY line adds a property (CURRENT_HEALTH alone when none is given).
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    const std::vector<HexCreature::Property>& getHealedProperties() const { return healedProperties; }
    uint64_t getHealRollId() const { return healRollId; }

protected:
    void execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId) override;

private:
    std::vector<HexCreature::Property> healedProperties; // in definition order
    uint64_t healRollId;
    uint64_t textEffectId; // shows the rolled amount; 0 none
    uint64_t effectId;     // played on the user; 0 none
};
