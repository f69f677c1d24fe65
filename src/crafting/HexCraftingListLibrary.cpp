#include "crafting/HexCraftingListLibrary.h"

#include "crafting/HexCraftingLibrary.h"

#include <algorithm>
#include <iostream>

HexCraftingListLibrary* HexCraftingListLibrary::getInstance() {
    static HexCraftingListLibrary instance;
    return &instance;
}

HexCraftingListLibrary::HexCraftingListLibrary(const HexCraftingLibrary* recipes)
    : HexDefinitionLibrary(std::string(RELATIVE_PATH_TO_CRAFTING_LISTS_FOLDER), "HexCraftingListLibrary"),
      recipes(recipes) {}

std::vector<uint64_t> HexCraftingListLibrary::makeCraftingList(const HexFileLoader::Entries& entries) const {
    const HexCraftingLibrary* library = recipes != nullptr ? recipes : HexCraftingLibrary::getInstance();
    std::vector<uint64_t> list;
    for (const auto& [name, ignoredValue] : entries) {
        const uint64_t id = library->getCraftingId(name);
        if (id == 0) {
            std::cout << "Error. Invalid crafting name " << name << '\n' << std::flush;
        } else if (std::find(list.begin(), list.end(), id) != list.end()) {
            std::cout << "Error. Duplicate crafting name " << name << '\n' << std::flush;
        } else {
            list.push_back(id);
        }
    }
    return list;
}

bool HexCraftingListLibrary::hasDefinition(const std::string& name) const { return listIds.contains(name); }

void HexCraftingListLibrary::addDefinition(const std::string& name, const HexFileLoader::Entries& entries) {
    std::vector<uint64_t> list = makeCraftingList(entries);
    listIds[name] = next_id;
    lists[next_id] = std::move(list);
    ++next_id;
}

uint64_t HexCraftingListLibrary::getCraftingListId(const std::string& name) const {
    auto found = listIds.find(name);
    return found == listIds.end() ? 0 : found->second;
}

const std::vector<uint64_t>& HexCraftingListLibrary::getCraftingList(uint64_t id) const {
    static const std::vector<uint64_t> invalid_list;
    auto found = lists.find(id);
    return found == lists.end() ? invalid_list : found->second;
}
