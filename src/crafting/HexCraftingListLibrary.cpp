/*
 * Turns the keys of a crafting-list block into recipe ids and stores them as a list under its own
 * id. Names are resolved once, at load, so later readers compare plain ids and never touch recipe
 * names. A bad name costs only its own line, while the rest of the list is kept.
 */
#include "crafting/HexCraftingListLibrary.h"

#include "HexDefinitionMessages.h"

#include "crafting/HexCraftingLibrary.h"

#include <algorithm>

HexCraftingListLibrary* HexCraftingListLibrary::getInstance() {
    static HexCraftingListLibrary instance;
    return &instance;
}

// Only the pointer is kept, so a given recipe library must outlive the loading of lists. A null is
// resolved at each use in makeCraftingList, not here.
HexCraftingListLibrary::HexCraftingListLibrary(const HexCraftingLibrary* recipes)
    : HexDefinitionLibrary(std::string(RELATIVE_PATH_TO_CRAFTING_LISTS_FOLDER), "HexCraftingListLibrary"),
      recipes(recipes) {
    HexDefinitionMessages::set("HexCraftingListLibrary",
                               {"Error. Duplicate crafting list name %s.", "Error. Failed to parse crafting list %s"});
}

std::vector<uint64_t> HexCraftingListLibrary::makeCraftingList(const HexFileLoader::Entries& entries) const {
    const HexCraftingLibrary* library = recipes != nullptr ? recipes : HexCraftingLibrary::getInstance();
    std::vector<uint64_t> list;
    for (const auto& [name, ignoredValue] : entries) {
        const uint64_t id = library->getCraftingId(name);
        if (id == 0) {
            reportSkipped(getLoadingEntry(), "Error. Invalid crafting name " + name);
        } else if (std::find(list.begin(), list.end(), id) != list.end()) {
            // Compares ids already in the list: the keys A, B, A give the ids of A and B, and the
            // second A is reported.
            reportSkipped(getLoadingEntry(), "Error. Duplicate crafting name " + name);
        } else {
            list.push_back(id);
        }
    }
    return list;
}

bool HexCraftingListLibrary::hasDefinition(const std::string& name) const { return listIds.contains(name); }

void HexCraftingListLibrary::addDefinition(const std::string& name, const HexFileLoader::Entries& entries) {
    // Resolved before either map changes, so the name and its list are registered together.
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
    // Static, as callers receive a reference to it.
    static const std::vector<uint64_t> invalid_list;
    auto found = lists.find(id);
    return found == lists.end() ? invalid_list : found->second;
}
