// The named ability lists of the data folder ("../data/ability_lists"), a
// process-wide library loaded right after the ability definitions, whose
// names it resolves. Each block is one list: its name is the list's name and
// the key of each line names one ability type (whatever follows a colon is
// not read). Lists take ids 1, 2, 3, ... in load order. Dice bonuses that
// apply to a list of abilities look their list up here by name; a name that
// names no list has id 0 and gives the empty set.
//
// Nothing here stops loading: a list name defined by an earlier file, an
// undefined ability name and a list that fails are reported and skipped.
// Main thread only; read-only once loaded.
#pragma once

#include "HexDefinitionLibrary.h"
#include "HexFileLoader.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

class HexAbilityLibrary;

class HexAbilityListLibrary : public HexDefinitionLibrary {
public:
    static constexpr std::string_view RELATIVE_PATH_TO_ABILITY_LISTS_FOLDER = "../data/ability_lists";

    static HexAbilityListLibrary* getInstance();
    // A library of its own resolving names through the given ability library;
    // the process uses getInstance, tests make their own.
    explicit HexAbilityListLibrary(const HexAbilityLibrary* abilities);

    void loadAbilityLists(const std::string& folder) { loadFolder(folder); }
    void loadAbilityListFile(const std::string& path) { loadFile(path); }
    // The type ids the block's keys name; an undefined name prints
    // "Error. Invalid ability name <name>" and is left out.
    std::set<uint64_t> makeAbilityList(const HexFileLoader::Entries& entries) const;

    // The id of the list of that name; 0 when none.
    uint64_t getAbilityListId(const std::string& name) const;
    // The ability type ids of the list; the empty set for an id naming no list.
    const std::set<uint64_t>& getAbilityList(uint64_t listId) const;
    // "UNKNOWN_NAME" for an id naming no list.
    std::string getAbilityListName(uint64_t listId) const;
    // Files the list under the next id and returns it; a name already defined
    // keeps its first list and gives 0 (taking no id).
    uint64_t addAbilityList(const std::string& name, std::set<uint64_t> abilityTypeIds);

protected:
    bool hasDefinition(const std::string& name) const override { return abilityListNameToId.count(name) != 0; }
    void addDefinition(const std::string& name, const HexFileLoader::Entries& entries) override;

private:
    const HexAbilityLibrary* abilities; // resolves the ability names (not owned)
    uint64_t nextListId = 1;            // id of the next list
    std::map<std::string, uint64_t> abilityListNameToId;
    std::map<uint64_t, std::set<uint64_t>> abilityLists; // list id -> ability type ids
};
