/*
 * Turns ids into readable text for task descriptions. Item and creature helpers fetch the object
 * from the world, read its type and ask the matching library for the name; ability and recipe
 * helpers go straight to their library. Nothing is cached here.
 */
#include "tasks/task_types/HexTaskDescription.h"

#include "HexWorld.h"
#include "abilities/HexAbilityLibrary.h"
#include "crafting/HexCraftingLibrary.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureLibrary.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "items/HexItemReachabilityCalculator.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"
#include "terrain/HexTileLibrary.h"

uint64_t HexTaskDescription::itemTypeId(const HexItem* item) {
    // Going through 32 unsigned bits prevents sign extension: a property of -1 becomes 4294967295,
    // not 18446744073709551615.
    return static_cast<uint64_t>(static_cast<uint32_t>(item->getProperty(HexItem::TYPE)));
}

std::string HexTaskDescription::itemName(HexWorld* world, uint64_t itemId) {
    return HexItemLibrary::getInstance()->getItemName(itemTypeId(world->getItem(itemId)));
}

std::string HexTaskDescription::abilityName(uint64_t abilityTypeId) {
    return HexAbilityLibrary::getInstance()->getAbilityName(abilityTypeId);
}

std::string HexTaskDescription::creatureName(HexWorld* world, uint64_t creatureId) {
    const int32_t type =
        world->getCreature(creatureId)->getProperty(HexCreature::TYPE, HexCreature::EFFECTIVE_PROPERTIES);
    return HexCreatureLibrary::getInstance()->getCreatureName(static_cast<uint64_t>(static_cast<uint32_t>(type)));
}

std::string HexTaskDescription::craftingName(uint64_t craftingId) {
    return HexCraftingLibrary::getInstance()->getCraftingName(craftingId);
}

std::string HexTaskDescription::tileName(HexWorld* world, const HexCoord& pos) {
    HexTerrain* terrain = world->getTerrain();
    // Without a terrain there is no tile to ask, so a fixed word stands in for the name.
    if (terrain == nullptr) {
        return "invalid";
    }
    return HexTileLibrary::getInstance()->getTileName(terrain->getTile(pos).getTypeId());
}

std::string HexTaskDescription::itemTileSuffix(HexWorld* world, uint64_t itemId) {
    const auto [found, tile] = HexItemReachabilityCalculator::getItemTile(world, world->getItem(itemId));
    return found ? " at " + tile.toStr() : std::string();
}

std::string HexTaskDescription::itemTerrainSuffix(HexWorld* world, uint64_t itemId) {
    const HexItem* item = world->getItem(itemId);
    // Unlike itemTileSuffix this does not look through containers: for an item in a chest on a
    // tile, that one gives the tile and this one gives nothing.
    return item->getLocationType() == HexItem::ON_TERRAIN ? " at " + item->getPosTerrain().toStr() : std::string();
}
