// An ability that creates a creature of one type next to its user (TYPE
// SPAWN_CREATURE): on the first cell, nearest first within 4 columns and at
// the user's own height, that is free of creatures and walkable. With no such
// cell, or a creature name that names no type, nothing is created; the use
// and its costs still count.
//
// Main thread only (the framework's use).
#pragma once

#include "HexFileLoader.h"
#include "abilities/CommonAbilityProperties.h"
#include "abilities/HexAbility.h"
#include "abilities/HexAbilityLibrary.h"
#include "creatures/HexCreatureLibrary.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SpawnCreatureAbility : public HexAbility {
public:
    SpawnCreatureAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                         uint64_t iconId, uint64_t instanceId, uint64_t creatureTypeId);

    // Reads a SPAWN_CREATURE definition (CREATURE) and registers its factory.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    // The loader of the kinds whose one key of their own is the CREATURE
    // name, looked up each time an instance is made: the kind's start values
    // (the creature kinds': ALL_GROUPS, cooldown 200, usable from inventory)
    // with its target type.
    template <typename Kind>
    static void loadCreatureNameDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries,
                                           TargetType targetType);

    uint64_t getCreatureTypeId() const { return creatureTypeId; }

    // The cells tried, as column offsets from the user: the user's own column,
    // then the rings 1 to 4.
    static const std::vector<HexCoord2d>& getSpawnOffsets();

protected:
    void execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId) override;

private:
    uint64_t creatureTypeId; // 0 creates nothing
};

template <typename Kind>
void SpawnCreatureAbility::loadCreatureNameDefinition(HexAbilityLibrary& library,
                                                      const HexFileLoader::Entries& entries, TargetType targetType) {
    CommonAbilityProperties common = CommonAbilityProperties::activeKind(targetType);
    common.usableFromInventory = true;
    std::string creature;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    handlers["CREATURE"] = [&creature](const std::string& value) { creature = HexFileLoader::trim(value); };
    HexAbilityLibrary::readProperties(entries, handlers);

    library.registerFactory([=](HexWorld* world, uint64_t typeId, uint64_t instanceId) {
        auto ability = std::make_unique<Kind>(world, typeId, common.targetType, common.delayGroup, common.icon,
                                              instanceId, HexCreatureLibrary::getInstance()->getCreatureId(creature));
        HexAbilityLibrary::applyCommonProperties(*ability, common);
        return std::unique_ptr<HexAbility>(std::move(ability));
    });
}
