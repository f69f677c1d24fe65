// Named lists of words from "../data/string_lists": creature and city
// definitions draw a word from a list at random, the minimap markers and the
// character set-up walk a list in file order. Each block of a list file is one
// list (the block name is the list's name) and each entry's key one word; the
// values are ignored. Lists get ids from 1 in load order; every word is
// interned (HexStringLibrary), so the list files also fix the string ids of
// their words.
//
// The simplest library of the shared loading pattern (HexDefinitionLibrary).
// Loaded once on the thread that starts the world manager, then only read.
#pragma once

#include "HexDefinitionLibrary.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class HexStringListLibrary : public HexDefinitionLibrary {
public:
    static constexpr std::string_view RELATIVE_PATH_TO_STRING_LISTS_FOLDER = "../data/string_lists";

    // The process-wide library, made empty on first use.
    static HexStringListLibrary* getInstance();
    // A library of its own; the process uses getInstance, tests make their own.
    HexStringListLibrary();

    // Loads every list file of the folder / the lists of one file.
    void loadStringLists(const std::string& folder);
    void loadStringListFile(const std::string& path);

    // The words of one block as string ids: the set (each id once) and the
    // file-order list (repeats kept). Interns every word.
    static std::pair<std::set<uint64_t>, std::vector<uint64_t>> makeStringList(const HexFileLoader::Entries& entries);

    // Id of the list of that name; 0 when none.
    uint64_t getStringListId(const std::string& name) const;
    // The list's string ids, ascending; empty for an id that names no list.
    const std::set<uint64_t>& getStringList(uint64_t listId) const;
    // The list's string ids in file order; empty for an id that names no list.
    const std::vector<uint64_t>& getStringOrderedList(uint64_t listId) const;

protected:
    bool hasDefinition(const std::string& name) const override;
    void addDefinition(const std::string& name, const HexFileLoader::Entries& entries) override;

private:
    uint64_t nextListId = 1;                                   // id of the next new list
    std::map<std::string, uint64_t> listIds;                   // list name -> list id
    std::map<uint64_t, std::set<uint64_t>> lists;              // list id -> string ids
    std::map<uint64_t, std::vector<uint64_t>> orderedLists;    // list id -> string ids in file order
};
