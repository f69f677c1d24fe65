#include "abilities/HexAbilityListLibrary.h"

#include <utility>

HexAbilityListLibrary* HexAbilityListLibrary::getInstance() {
    static HexAbilityListLibrary instance;
    return &instance;
}

uint64_t HexAbilityListLibrary::getAbilityListId(const std::string& name) const {
    auto found = listIds.find(name);
    return found == listIds.end() ? 0 : found->second;
}

const std::set<uint64_t>& HexAbilityListLibrary::getAbilityList(uint64_t listId) const {
    static const std::set<uint64_t> empty;
    auto found = lists.find(listId);
    return found == lists.end() ? empty : found->second;
}

uint64_t HexAbilityListLibrary::addAbilityList(const std::string& name, std::set<uint64_t> abilityTypeIds) {
    if (listIds.count(name) != 0) {
        return 0;
    }
    const uint64_t id = ++lastId;
    listIds.emplace(name, id);
    lists.emplace(id, std::move(abilityTypeIds));
    return id;
}
