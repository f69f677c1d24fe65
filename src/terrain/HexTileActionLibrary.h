// What tiles do on their own, from "../data/tile_actions": grass spreading
// over dirt, plants seeding themselves, creatures appearing in their nests,
// tiles turning into others. Each block defines one action bound to one tile
// type (TILE_TYPE); the tile action manager runs the actions of every cell it
// samples. Several blocks may name the same tile type, in one file or in
// several: all of them stay and run, in load order.
//
// Loaded after tiles, plants and creatures, whose names the actions use,
// through the shared loading pattern; a block with a bad value is reported and
// dropped, keys that are not keywords are ignored. Read afterwards without
// locks (the tile action manager, on the main thread).
#pragma once

#include "HexDefinitionLibrary.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

class HexTileActionLibrary : public HexDefinitionLibrary {
public:
    static constexpr std::string_view RELATIVE_PATH_TO_TILE_ACTIONS_FOLDER = "../data/tile_actions";

    // The kinds of action, named in a definition by their keywords.
    enum TileActionType : int32_t {
        SPAWN_PLANT = 0,     // "SPAWN_PLANT": plant PLANT on the sampled cell
        SPREAD_PLANT = 1,    // "SPREAD_PLANT": plant PLANT a walk of SPREAD_RANGE columns away
        SPAWN_CREATURE = 2,  // "SPAWN_CREATURE": make a CREATURE on the sampled cell
        SPREAD_TILE = 3,     // "SPREAD_TILE": become TARGET_TILE_TYPE when a neighbour is one
        CONVERT_TILE = 4,    // "CONVERT_TILE": become TARGET_TILE_TYPE
    };

    // The keys of a definition.
    enum TileActionParameters : int32_t {
        ACTION = 0,           // a TileActionType
        TILE_TYPE = 1,        // tile type id the action is bound to
        RATE_FACTOR = 2,      // runs with chance 1 / (RATE_FACTOR + 1); 1 when absent
        PLANT = 3,            // plant id
        CREATURE = 4,         // creature type id
        TARGET_TILE_TYPE = 5, // tile type id
        NO_COVER = 6,         // levels above the cell that must be air; no test when absent
        SPREAD_RANGE = 7,     // columns walked by SPREAD_PLANT; 1 when absent
    };

    using ParameterValue = std::variant<int32_t, uint64_t, double, TileActionType>;

    // One action definition.
    struct TileActionDef {
        std::string name; // the block that defined it; for error messages
        std::map<TileActionParameters, ParameterValue> parameters; // only the keys given
    };

    using TileActions = std::multimap<uint64_t, TileActionDef>; // tile type id -> definitions, in load order
    using Range = std::pair<TileActions::const_iterator, TileActions::const_iterator>;

    // The process-wide library, made empty on first use.
    static HexTileActionLibrary* getInstance();
    // A library of its own; the process uses getInstance, tests make their own.
    HexTileActionLibrary();

    // Every definition bound to the tile type, in load order; empty for a
    // type without actions.
    Range getTileActions(uint64_t tileTypeId) const { return actions.equal_range(tileTypeId); }

    // The value readers of the parser: the id or kind named, or an error
    // ("Invalid tile type name <name>" and so on).
    static uint64_t readTileType(const std::string& name);
    static uint64_t readCreatureType(const std::string& name);
    static uint64_t readPlantId(const std::string& name);
    static TileActionType readTileActionType(const std::string& keyword);

protected:
    // Blocks are not compared with earlier ones: any name may come again.
    bool hasDefinition(const std::string&) const override { return false; }
    void addDefinition(const std::string& name, const HexFileLoader::Entries& entries) override;

private:
    TileActions actions;
};
