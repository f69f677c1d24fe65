/*
 * Turns blocks of ability names into sets of ability type ids and answers look-ups by list name or
 * list id. Names are resolved through the ability library as each block is read, so the abilities
 * must be loaded first. addAbilityList fills both maps together, name to id and id to set, which
 * keeps them in step.
 */
#include "abilities/HexAbilityListLibrary.h"

#include "HexDefinitionMessages.h"

#include "abilities/HexAbilityLibrary.h"

#include <utility>

HexAbilityListLibrary* HexAbilityListLibrary::getInstance() {
    static HexAbilityListLibrary ability_list_library(HexAbilityLibrary::getInstance());
    return &ability_list_library;
}

HexAbilityListLibrary::HexAbilityListLibrary(const HexAbilityLibrary* abilities)
    : HexDefinitionLibrary(std::string(RELATIVE_PATH_TO_ABILITY_LISTS_FOLDER), "HexAbilityListLibrary"),
      abilities(abilities) {
    HexDefinitionMessages::set("HexAbilityListLibrary",
                               {"Error. Duplicate ability list name %s.", "Error. Failed to parse ability list %s"});
}

void HexAbilityListLibrary::addDefinition(const std::string& name, const HexFileLoader::Entries& entries) {
    addAbilityList(name, makeAbilityList(entries));
}

std::set<uint64_t> HexAbilityListLibrary::makeAbilityList(const HexFileLoader::Entries& entries) const {
    std::set<uint64_t> list;
    for (const auto& [key, value] : entries) {
        // Only the key matters; the pair's value is ignored. An unknown name is reported and left
        // out while the rest of the list is kept, so a block without a valid name still yields an
        // empty list.
        if (const uint64_t id = abilities->getAbilityId(key); id != 0) {
            list.insert(id);
        } else {
            reportSkipped(getLoadingEntry(), formatMessage("Error. Invalid ability name %s", key));
        }
    }
    return list;
}

uint64_t HexAbilityListLibrary::getAbilityListId(const std::string& name) const {
    auto found = abilityListNameToId.find(name);
    return found == abilityListNameToId.end() ? 0 : found->second;
}

const std::set<uint64_t>& HexAbilityListLibrary::getAbilityList(uint64_t listId) const {
    // Static, so the returned reference stays valid; callers cannot tell an unknown id from an
    // empty list.
    static const std::set<uint64_t> invalid_ability_list;
    auto found = abilityLists.find(listId);
    return found == abilityLists.end() ? invalid_ability_list : found->second;
}

std::string HexAbilityListLibrary::getAbilityListName(uint64_t listId) const {
    // The map is keyed by name, so finding an id takes a linear scan.
    for (const auto& [name, id] : abilityListNameToId) {
        if (id == listId) return name;
    }
    return "UNKNOWN_NAME";
}

uint64_t HexAbilityListLibrary::addAbilityList(const std::string& name, std::set<uint64_t> abilityTypeIds) {
    // Tested before an id is drawn, so a duplicate uses up no id and the first list stays.
    if (hasDefinition(name)) {
        return 0;
    }
    const uint64_t id = nextListId++;
    abilityListNameToId.emplace(name, id);
    abilityLists.emplace(id, std::move(abilityTypeIds));
    return id;
}
