/*
 * Checks a target item and picks the loot it will be broken into, then hands both to the world's
 * loot manager. The check and the use share chosenLootId: the check writes it and the use reads
 * it, so a use relies on the check made just before it for the same target.
 */
#include "abilities/LootItemsAbility.h"

#include "HexStringLibrary.h"
#include "HexWorld.h"
#include "abilities/AbilityFactory.h"
#include "abilities/HexAbilityLibrary.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "items/HexItemLootManager.h"
#include "items/HexItemReachabilityCalculator.h"
#include "items/HexLootLibrary.h"

LootItemsAbility::LootItemsAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                                   uint64_t iconId, uint64_t instanceId, uint64_t lootTypeId)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), lootTypeId(lootTypeId) {}

HexAbility::ExecuteCheckResult LootItemsAbility::can_execute_custom(uint64_t executorId, HexCoord, HexFace::Face,
                                                                    uint64_t targetId) {
    if (getWorld() == nullptr) {
        return INVALID_TARGET;
    }
    const HexItem* item = getWorld()->getItem(targetId);
    // Cleared on each check, so that a choice made for an earlier item cannot carry over to this
    // one.
    chosenLootId = 0;
    const auto itemType = static_cast<uint64_t>(item->getProperty(HexItem::TYPE));
    for (uint64_t lootId : HexItemLibrary::getInstance()->getItemLoots(itemType)) {
        if (HexLootLibrary::getInstance()->getLootType(lootId) == lootTypeId) {
            // The loop does not stop at a match, so the last one wins: if loots 4 and 9 both have
            // the wanted type, in that order, 9 is kept.
            chosenLootId = lootId;
        }
    }
    // Reach is tested before the loot choice is judged, so an item that is both out of reach and
    // without matching loot reports CANNOT_REACH.
    if (!HexItemReachabilityCalculator::isItemReachable(getWorld(), getWorld()->getCreature(executorId), targetId)) {
        return CANNOT_REACH;
    }
    return chosenLootId == 0 ? INVALID_TARGET : CAN_EXECUTE;
}

void LootItemsAbility::execute_custom(uint64_t, HexCoord, HexFace::Face, uint64_t targetId) {
    // Without a loot manager the use does nothing.
    if (HexItemLootManager* loot = getWorld()->getItemLootManager()) {
        loot->lootItem(targetId, chosenLootId);
    }
}

void LootItemsAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common;
    common.targetType = TARGET_ITEM;
    common.cooldown = 200;
    common.usableFromInventory = true;
    uint64_t lootTypeId = 0;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    // The loot type is kept as a string id, so the check compares numbers instead of text. Without
    // a LOOT_TYPE entry the id stays 0.
    handlers["LOOT_TYPE"] = [&](const std::string& value) {
        lootTypeId = HexStringLibrary::getInstance()->addString(value);
    };
    HexAbilityLibrary::readProperties(entries, handlers);

    registerKind<LootItemsAbility>(library, common, lootTypeId);
}
