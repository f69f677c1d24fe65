/*
 * Turns lists of item names into lists of item type ids and keeps each under a numeric id in two
 * forms, a set and an ordered vector. Loaded definitions pass through makeItemList and also get a
 * name; addItemList takes ready ids and skips the name table. Both draw from one counter, so an id
 * never stands for two lists.
 */
#include "items/HexItemListLibrary.h"

#include "HexDefinitionMessages.h"

#include "items/HexItemLibrary.h"


namespace {

// What the getters hand out for an id that names no list.
const std::set<uint64_t> invalid_item_list_set;
const std::vector<uint64_t> invalid_item_list_ordered;

} // namespace

HexItemListLibrary* HexItemListLibrary::getInstance() {
    static HexItemListLibrary instance;
    return &instance;
}

HexItemListLibrary::HexItemListLibrary(const HexItemLibrary* items)
    : HexDefinitionLibrary(std::string(RELATIVE_PATH_TO_ITEM_LISTS_FOLDER), "HexItemListLibrary"),
      items(items) {
    HexDefinitionMessages::set("HexItemListLibrary",
                               {"Error. Duplicate item list name %s.", "Error. Failed to parse item list %s"});
}

uint64_t HexItemListLibrary::defineItemList(const std::string& name, const HexFileLoader::Entries& entries) {
    loadItemListEntry(name, entries);
    return getItemListId(name);
}

std::pair<std::set<uint64_t>, std::vector<uint64_t>> HexItemListLibrary::makeItemList(
    const HexFileLoader::Entries& entries) const {
    // The shared library is fetched at each call, not in the constructor, so creating this object
    // does not create that one.
    const HexItemLibrary* library = items != nullptr ? items : HexItemLibrary::getInstance();
    std::pair<std::set<uint64_t>, std::vector<uint64_t>> list;
    for (const auto& [name, ignoredValue] : entries) {
        const uint64_t typeId = library->getItemId(name);
        if (typeId == 0) {
            reportSkipped(getLoadingEntry(), "Error. Invalid item name " + name);
            continue;
        }
        // Names resolving to 1, 2 and 1 give the set {1, 2} and the vector 1, 2, 1.
        list.first.insert(typeId);
        list.second.push_back(typeId);
    }
    return list;
}

bool HexItemListLibrary::hasDefinition(const std::string& name) const { return listIds.contains(name); }

void HexItemListLibrary::addDefinition(const std::string& name, const HexFileLoader::Entries& entries) {
    // Built before anything is stored, so a throw here uses no id. A list whose names were all
    // skipped is still registered, empty.
    auto [set, ordered] = makeItemList(entries);
    const uint64_t id = nextId;
    listIds[name] = id;
    sets[id] = std::move(set);
    orderedLists[id] = std::move(ordered);
    ++nextId;
}

uint64_t HexItemListLibrary::addItemList(const std::vector<uint64_t>& itemTypes) {
    // With no entry in listIds, the list can be reached only through the returned id. The given
    // ids are not checked against the item library.
    const uint64_t id = nextId++;
    sets[id] = std::set<uint64_t>(itemTypes.begin(), itemTypes.end());
    orderedLists[id] = itemTypes;
    return id;
}

uint64_t HexItemListLibrary::getItemListId(const std::string& name) const {
    auto found = listIds.find(name);
    return found == listIds.end() ? 0 : found->second;
}

const std::set<uint64_t>& HexItemListLibrary::getItemList(uint64_t listId) const {
    auto found = sets.find(listId);
    return found == sets.end() ? invalid_item_list_set : found->second;
}

const std::vector<uint64_t>& HexItemListLibrary::getItemOrderedList(uint64_t listId) const {
    auto found = orderedLists.find(listId);
    return found == orderedLists.end() ? invalid_item_list_ordered : found->second;
}

std::string HexItemListLibrary::getItemListName(uint64_t listId) const {
    // Names are the keys, so this walks the whole map until the id matches.
    for (const auto& [name, id] : listIds) {
        if (id == listId) return name;
    }
    return "UNKNOWN_NAME";
}
