// The item breaking ability kind (TYPE LOOT_ITEMS): breaks an item the user
// can reach into that item type's loot of the ability's loot type (for
// example "harvest" or "break"); the item is erased.
//
// Main thread only.
#pragma once

#include "HexFileLoader.h"
#include "abilities/HexAbility.h"

#include <cstdint>

class HexAbilityLibrary;

class LootItemsAbility : public HexAbility {
public:
    // lootTypeId: string id of the loot type wanted.
    LootItemsAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup, uint64_t iconId,
                     uint64_t instanceId, uint64_t lootTypeId);

    // Reads a LOOT_ITEMS definition (LOOT_TYPE) and registers its factory.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    uint64_t getLootTypeId() const { return lootTypeId; }

protected:
    // 12 out of reach; 8 when the item's type has no loot of the loot type
    // (the last such loot is remembered otherwise); else 0.
    ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                          uint64_t targetId) override;
    // Breaks the item into the remembered loot.
    void execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId) override;

private:
    uint64_t lootTypeId;
    uint64_t chosenLootId = 0; // chosen by the last check
};
