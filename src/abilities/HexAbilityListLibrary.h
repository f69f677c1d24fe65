// The named ability lists, a process-wide library: each list is a set of
// ability type ids under a name and an id (1, 2, 3, ... in the order the
// lists are added). Dice bonuses that apply to a list of abilities look their
// list up here by name. Reading the list definitions of the data folder adds
// them; a name that names no list has id 0 and gives the empty set.
// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

class HexAbilityListLibrary {
public:
    static HexAbilityListLibrary* getInstance();
    virtual ~HexAbilityListLibrary() = default;

    // The id of the list of that name; 0 when none.
    uint64_t getAbilityListId(const std::string& name) const;
    // The ability type ids of the list; the empty set for an id naming no list.
    const std::set<uint64_t>& getAbilityList(uint64_t listId) const;
    // Files the list under the next id and returns it; a name already defined
    // keeps its first list and gives 0 (taking no id).
    uint64_t addAbilityList(const std::string& name, std::set<uint64_t> abilityTypeIds);

private:
    HexAbilityListLibrary() = default;

    uint64_t lastId = 0;                        // last list id handed out
    std::map<std::string, uint64_t> listIds;    // name -> list id
    std::map<uint64_t, std::set<uint64_t>> lists; // list id -> ability type ids
};
