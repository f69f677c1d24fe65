// Named sets of tile types from "../data/tile_lists", so that city, room,
// plant, task, brain and ability definitions can name a whole group of tile
// types at once. Those definitions look a list up by name while they load and
// keep its id; at run time they fetch the set by id and ask whether it holds a
// tile type id.
//
// Each block of a list file is one list, named by the block; each line's key
// names one tile type (the value after a colon is ignored). Lists get ids from
// 1 in load order. Loaded right after the tile type library, whose names the
// lists use, through the shared loading pattern (HexDefinitionLibrary).
//
// Threads: loaded once on the main thread before any world exists; read
// afterwards from any thread without locks.
#pragma once

#include "HexDefinitionLibrary.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

class HexTileListLibrary : public HexDefinitionLibrary {
public:
    static constexpr std::string_view RELATIVE_PATH_TO_TILE_LISTS_FOLDER = "../data/tile_lists";
    // getTileListName of an id that names no list.
    static constexpr std::string_view UNKNOWN_NAME = "UNKNOWN_NAME";

    // The process-wide library, made empty on first use.
    static HexTileListLibrary* getInstance();
    // A library of its own; the process uses getInstance, tests make their own.
    HexTileListLibrary();

    // Id of the list of that name; 0 when none.
    uint64_t getTileListId(const std::string& name) const;
    // The list's tile type ids; the shared empty set for an id that names no
    // list (0 included).
    const std::set<uint64_t>& getTileList(uint64_t id) const;
    // The list's name; "UNKNOWN_NAME" for an id that names no list.
    std::string getTileListName(uint64_t id) const;

    // The tile type ids named by the keys of one block, each once. A key that
    // names no tile type prints "Error. Invalid tile name <key>" and is left
    // out; the list is still made.
    static std::set<uint64_t> makeTileList(const HexFileLoader::Entries& entries);

protected:
    bool hasDefinition(const std::string& name) const override;
    void addDefinition(const std::string& name, const HexFileLoader::Entries& entries) override;

private:
    uint64_t nextId = 1;                             // id of the next defined list
    std::map<std::string, uint64_t> names;           // list name -> list id
    std::map<uint64_t, std::set<uint64_t>> lists;    // list id -> tile type ids
};
