// Named lists of creature types from "../data/creature_lists", which
// abilities, brains and city tasks name to test creatures against. Each list
// is kept twice: as its creature type ids, and as the sprite ids those types
// can show (their base sprite and every sprite alternative), so a creature can
// also be matched by its appearance.
//
// Loaded once on the main thread after the creature types and the sprite
// registry (the shared loading pattern, HexDefinitionLibrary); read without
// locks afterwards.
#pragma once

#include "HexDefinitionLibrary.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

class HexCreatureLibrary;

class HexCreatureListLibrary : public HexDefinitionLibrary {
public:
    static constexpr std::string_view RELATIVE_PATH_TO_CREATURE_LISTS_FOLDER = "../data/creature_lists";

    // The process-wide library, resolving names through the process-wide
    // creature library.
    static HexCreatureListLibrary* getInstance();
    // A library of its own over the given creature types (tests).
    explicit HexCreatureListLibrary(const HexCreatureLibrary& creatures);

    // Loads every regular file of the folder / the lists of one file.
    void loadCreatureLists(const std::string& folder) { loadFolder(folder); }
    void loadCreatureListFile(const std::string& path) { loadFile(path); }
    // Defines one list: each entry's key names a creature type (values are
    // ignored); unknown names are reported and skipped.
    void loadCreatureListEntry(const std::string& name, const HexFileLoader::Entries& entries);

    // Id of the list of that name; 0 when none.
    uint64_t getCreatureListId(const std::string& name) const;
    // The list's creature type ids; empty for an id without a list.
    const std::set<uint64_t>& getCreatureList(uint64_t listId) const;
    // The sprite ids the list's types can show; empty for an id without a list.
    const std::set<uint64_t>& getCreatureSpriteList(uint64_t listId) const;

protected:
    bool hasDefinition(const std::string& name) const override;
    void addDefinition(const std::string& name, const HexFileLoader::Entries& entries) override;

private:
    std::set<uint64_t> makeCreatureList(const HexFileLoader::Entries& entries) const;
    std::set<uint64_t> makeCreatureSpriteList(const std::set<uint64_t>& creatureTypes) const;

    const HexCreatureLibrary& creatures;              // where type names and sprites come from
    uint64_t nextListId = 1;                           // id of the next list
    std::map<std::string, uint64_t> listIds;           // list name -> list id
    std::map<uint64_t, std::set<uint64_t>> creatureLists; // list id -> creature type ids
    std::map<uint64_t, std::set<uint64_t>> spriteLists;   // list id -> sprite ids
};
