// The loot tables of "../data/loots": which items appear when something is
// looted, broken up, killed or populated. A table is an ordered list of
// entries, each an item type with a chance, optionally a random stack size and
// a nested table spawned after the entry fires, plus per-table settings
// (scatter radius, visual effect, loot type, recolouring, the container item
// it fills, minimum threat level).
//
// Loot ids are 1, 2, 3... in loading order (files in sorted path order, blocks
// by name); a refused duplicate takes no id. A bad entry prints one diagnostic
// line and stops start-up with its error. Nested table names are resolved when
// spawning, so a table may name one defined later.
//
// Spawning draws every random number from HexRandom; the number and order of
// draws is part of the behaviour (the same seed gives the same loot). Nested
// tables are followed at most MAX_NESTING_DEPTH levels deep, so a table that
// reaches itself again cannot recurse without end.
//
// Loaded once on the main thread; spawning runs on the main thread.
#pragma once

#include "HexDefinitionLibrary.h"
#include "geometry/HexCoord.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class HexWorld;

class HexLootLibrary : public HexDefinitionLibrary {
public:
    static constexpr std::string_view RELATIVE_PATH_TO_LOOTS_FOLDER = "../data/loots";
    // Nested tables below this many levels are not spawned.
    static constexpr int MAX_NESTING_DEPTH = 16;

    // One entry of a table.
    struct ItemChanceDef {
        uint64_t item_type_id = 0; // 0: the entry makes no item
        double chance = 0;         // fires when a draw in [0, 1] is below it
        int32_t max_stack = 1;     // above 1: the stack size is drawn from 1 to it
        std::string loot_name;     // nested table spawned after the entry fires
        bool exclusive = false;    // the nested table stops after its first firing entry
    };

    // The process-wide library, made empty on first use.
    static HexLootLibrary* getInstance();
    // A library of its own; tests make their own.
    HexLootLibrary();

    void loadLoots(const std::string& folder) { loadFolder(folder); }
    void loadLootFile(const std::string& path) { loadFile(path); }
    void loadLootEntry(const std::string& name, const HexFileLoader::Entries& entries) { loadBlock(name, entries); }
    // loadLootEntry, then the id of the name (the earlier one for a duplicate).
    uint64_t defineLoot(const std::string& name, const HexFileLoader::Entries& entries);

    uint64_t getLootId(const std::string& name) const;       // 0 for an unknown name
    std::string getLootName(uint64_t lootId) const;          // "invalid" for an unknown id
    const std::vector<ItemChanceDef>& getLootDef(uint64_t lootId) const; // empty for an unknown id
    int32_t getLootSpread(uint64_t lootId) const;
    uint64_t getLootType(uint64_t lootId) const;             // string id, 0 none
    bool isLootCustomizable(uint64_t lootId) const;
    int32_t getMinThreatLevel(uint64_t lootId) const;
    uint64_t getLootContainerItemType(uint64_t lootId) const;
    uint64_t getLootEffect(uint64_t lootId) const;

    // Ground form: drops the items at the position, or on a cell drawn from
    // cells when given (never empty), scattered by the table's spread onto a
    // walkable cell. sourceGraphicsId: a recoloured sprite whose colours a
    // customizable table copies onto its items (0 none). threat: the spot's
    // threat as a fraction, compared with the table's minimum threat level.
    void spawnLoot(uint64_t lootId, const HexCoord& pos, uint64_t sourceGraphicsId, const std::set<HexCoord>* cells,
                   HexWorld* world, bool exclusive, double threat) const;
    // Container form: puts the items into the free slots, lowest first, of
    // the container of an existing item.
    void spawnLoot(uint64_t lootId, uint64_t containerItemId, HexWorld* world, bool exclusive, double threat) const;

protected:
    bool hasDefinition(const std::string& name) const override;
    void addDefinition(const std::string& name, const HexFileLoader::Entries& entries) override;
    // Prints the loot library's diagnostic line and passes the error on.
    void reportFailure(const std::string& name, const std::exception* error) override;

private:
    // Everything one block defines, built before anything is registered.
    struct Definition {
        std::vector<ItemChanceDef> entries;
        int32_t spread = 0;
        int32_t minThreat = 0;
        std::optional<uint64_t> type;
        std::optional<bool> customizable;
        std::optional<uint64_t> containerItem;
        std::optional<uint64_t> effect;
    };
    Definition loadLootDef(const HexFileLoader::Entries& entries) const;

    // The state of one top-level spawn: how deep the nesting is, and whether
    // the depth limit has been reported.
    struct SpawnDepth {
        int depth = 0;
        bool reported = false;
    };
    bool enterNested(uint64_t lootId, SpawnDepth& depth) const;
    void spawnOnGround(uint64_t lootId, const HexCoord& pos, uint64_t sourceGraphicsId,
                       const std::set<HexCoord>* cells, HexWorld* world, bool exclusive, double threat,
                       SpawnDepth& depth) const;
    void spawnInContainer(uint64_t lootId, uint64_t containerItemId, HexWorld* world, bool exclusive, double threat,
                          SpawnDepth& depth) const;
    // A new item of the entry's type, facing a drawn way, with a drawn stack size.
    uint64_t makeEntryItem(const ItemChanceDef& entry, HexWorld* world, bool recolour, uint64_t sourceGraphicsId) const;

    uint64_t next_id = 1;
    std::map<std::string, uint64_t> loot_ids;
    std::map<uint64_t, std::vector<ItemChanceDef>> loot_defs;
    std::map<uint64_t, int32_t> loot_spreads;
    std::map<uint64_t, uint64_t> loot_types;
    std::map<uint64_t, bool> loot_customizable;
    std::map<uint64_t, int32_t> min_threat_levels;
    std::map<uint64_t, uint64_t> loot_container_item_types;
    std::map<uint64_t, uint64_t> loot_effects;
};
