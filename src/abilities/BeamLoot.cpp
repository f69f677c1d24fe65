/*
 * Matches what lies on and above a struck cell against two rule lists and passes the matches to
 * the loot managers. The handlers fill the lists while a definition is read, and applyAt consults
 * them through the find methods at each strike. Tile list names and loot type texts become ids at
 * reading time, whereas loot names stay text until something is looted.
 */
#include "abilities/BeamLoot.h"

#include "HexFileLoader.h"
#include "HexStringLibrary.h"
#include "HexWorld.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "items/HexItemLootManager.h"
#include "items/HexLootLibrary.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTileListLibrary.h"
#include "terrain/HexTileLootManager.h"

#include <utility>

void BeamLoot::addHandlers(AbilityPropertyHandlers& handlers) {
    // The second part, when given, names the loot; further parts are ignored.
    auto lootName = [](const std::vector<std::string>& parts) { return parts.size() > 1 ? parts[1] : std::string(); };
    // The handlers keep a pointer to this object, so it must stay alive and in place until the
    // definition has been read.
    handlers["LOOT_TILE_LIST"] = [this, lootName](const std::string& value) {
        const std::vector<std::string> parts = HexFileLoader::splitString(value, ',');
        const std::string list = parts.empty() ? std::string() : parts[0];
        tile_rules.push_back({HexTileListLibrary::getInstance()->getTileListId(list), lootName(parts)});
    };
    handlers["LOOT_ITEM_TYPE"] = [this, lootName](const std::string& value) {
        const std::vector<std::string> parts = HexFileLoader::splitString(value, ',');
        const std::string type = parts.empty() ? std::string() : parts[0];
        item_rules.push_back({HexStringLibrary::getInstance()->addString(type), lootName(parts)});
    };
}

std::optional<BeamLoot::TileRule> BeamLoot::findTileRule(uint64_t tileTypeId) const {
    for (const TileRule& rule : tile_rules) {
        // Rules are tried in definition order, so a type held by two lists gets the loot of the
        // earlier line.
        if (HexTileListLibrary::getInstance()->getTileList(rule.tile_list_id).count(tileTypeId) != 0) {
            return rule;
        }
    }
    return std::nullopt;
}

std::optional<BeamLoot::ItemRule> BeamLoot::findItemRule(uint64_t lootType) const {
    for (const ItemRule& rule : item_rules) {
        if (rule.loot_type == lootType) {
            return rule;
        }
    }
    return std::nullopt;
}

void BeamLoot::applyAt(HexWorld* world, const HexCoord& cell) const {
    HexTerrain* terrain = world->getTerrain();
    const HexLootLibrary* loots = HexLootLibrary::getInstance();
    // For a strike on (4, 2, 7) the tile at (4, 2, 8) is looted, but the items are taken from (4,
    // 2, 7). Both cells must be in bounds for the tile, only the struck one for the items.
    const HexCoord above = cell + HexCoord(0, 0, 1);
    // The looted tile turns into air for good: never outside the terrain.
    if (!tile_rules.empty() && terrain->checkInBounds(cell) && terrain->checkInBounds(above)) {
        if (std::optional<TileRule> rule = findTileRule(terrain->getTile(above).getTypeId())) {
            const uint64_t lootId = rule->loot_name.empty() ? 0 : loots->getLootId(rule->loot_name);
            if (HexTileLootManager* tileLoot = world->getTileLootManager()) {
                tileLoot->lootTile(above, lootId);
            }
        }
    }
    if (item_rules.empty() || !terrain->checkInBounds(cell)) {
        return;
    }
    std::vector<std::pair<uint64_t, uint64_t>> looted; // item id, loot id
    for (uint64_t itemId : terrain->getTile(cell).getItemsCopy()) {
        const uint64_t itemType = static_cast<uint64_t>(world->getItem(itemId)->getProperty(HexItem::TYPE));
        // The item's own loots set the order here, not the rules: with loots of type B then A and
        // rules for A then B, the rule for B applies.
        for (uint64_t ownLoot : HexItemLibrary::getInstance()->getItemLoots(itemType)) {
            std::optional<ItemRule> rule = findItemRule(loots->getLootType(ownLoot));
            if (!rule) {
                continue;
            }
            const uint64_t named = rule->loot_name.empty() ? 0 : loots->getLootId(rule->loot_name);
            // A named loot whose id comes back as 0 falls back to the item's own matching loot.
            looted.emplace_back(itemId, named != 0 ? named : ownLoot);
            // One match is enough; without this an item with several matching loots would be
            // listed, and looted, more than once.
            break;
        }
    }
    for (const auto& [itemId, lootId] : looted) {
        world->getItemLootManager()->lootItem(itemId, lootId);
    }
}
