// What a beam harvests on the cells it strikes: the tile standing on a
// struck cell (a bush, a crop) when a tile rule's list holds its type, and
// the items lying on the cell whose loot type an item rule names. A rule may
// name a loot of its own to drop instead of the tile's or item's own loot.
// Filled from the LOOT_TILE_LIST and LOOT_ITEM_TYPE lines of the GENERIC_BEAM
// and THROW_BEAM definitions (addHandlers) and
// copied into every beam instance; the first matching rule always wins.
//
// Main thread only.
#pragma once

#include "abilities/AbilityPropertyHandlers.h"
#include "geometry/HexCoord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class HexWorld;

class BeamLoot {
public:
    struct TileRule {
        uint64_t tile_list_id = 0; // tile list of lootable types; 0 for a name no list bears
        std::string loot_name;     // loot definition to drop; empty for the tile type's own loot
    };
    struct ItemRule {
        uint64_t loot_type = 0; // string id of a loot type text
        std::string loot_name;  // loot definition to drop; empty for the item's own loot
    };

    std::vector<TileRule> tile_rules;
    std::vector<ItemRule> item_rules;

    // LOOT_TILE_LIST and LOOT_ITEM_TYPE, repeatable: each line appends a rule.
    void addHandlers(AbilityPropertyHandlers& handlers);

    std::optional<TileRule> findTileRule(uint64_t tileTypeId) const;
    bool lootsTile(uint64_t tileTypeId) const { return findTileRule(tileTypeId).has_value(); }
    std::optional<ItemRule> findItemRule(uint64_t lootType) const;

    // Loots the tile standing on the struck cell (the one above it) and then
    // the items lying on the cell itself. All items are examined before any
    // is broken up. Nothing happens at a cell outside the terrain.
    void applyAt(HexWorld* world, const HexCoord& cell) const;
};
