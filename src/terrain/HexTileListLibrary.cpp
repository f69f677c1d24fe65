/*
 * Turns each block of a tile list file into a set of tile type ids with a list id of its own.
 * addDefinition fills two maps, one from name to list id and one from list id to set, and the
 * getters read them. Names are resolved through the HexTileLibrary singleton during loading, so
 * tile types must be loaded before the lists.
 */
#include "terrain/HexTileListLibrary.h"

#include "HexDefinitionMessages.h"

#include "terrain/HexTileLibrary.h"


namespace {

// What getTileList hands out for an id that names no list.
const std::set<uint64_t>& emptyTileList() {
    // A static set outlives every call, so getTileList can return a reference even when it finds
    // no list.
    static const std::set<uint64_t> empty;
    return empty;
}

} // namespace

HexTileListLibrary* HexTileListLibrary::getInstance() {
    static HexTileListLibrary instance;
    return &instance;
}

HexTileListLibrary::HexTileListLibrary()
    : HexDefinitionLibrary(std::string(RELATIVE_PATH_TO_TILE_LISTS_FOLDER), "HexTileListLibrary") {
    HexDefinitionMessages::set("HexTileListLibrary",
                               {"Error. Duplicate tile list name %s.", "Error. Failed to parse tile list %s"});
}

std::set<uint64_t> HexTileListLibrary::makeTileList(const HexFileLoader::Entries& entries) {
    std::set<uint64_t> list;
    const HexTileLibrary* tiles = HexTileLibrary::getInstance();
    for (const auto& [name, ignoredValue] : entries) {
        uint64_t id = tiles->getTileId(name);
        // Id 0 means that no type has this name; inserting it would make type 0 a member of the
        // list.
        if (id != 0) list.insert(id);
    }
    return list;
}

bool HexTileListLibrary::hasDefinition(const std::string& name) const {
    return names.contains(name);
}

void HexTileListLibrary::addDefinition(const std::string& name, const HexFileLoader::Entries& entries) {
    std::set<uint64_t> list = makeTileList(entries);
    // A name no tile type has is left out of the list.
    const HexTileLibrary* tiles = HexTileLibrary::getInstance();
    for (const auto& [tileName, ignoredValue] : entries) {
        if (tiles->getTileId(tileName) == 0) reportSkipped(name, "Error. Invalid tile name " + tileName);
    }
    uint64_t id = nextId;
    lists[id] = std::move(list);
    names[name] = id;
    ++nextId;
}

uint64_t HexTileListLibrary::getTileListId(const std::string& name) const {
    auto found = names.find(name);
    return found == names.end() ? 0 : found->second;
}

const std::set<uint64_t>& HexTileListLibrary::getTileList(uint64_t id) const {
    auto found = lists.find(id);
    return found == lists.end() ? emptyTileList() : found->second;
}

std::string HexTileListLibrary::getTileListName(uint64_t id) const {
    // The map is keyed by name, so finding an id means walking it; getTileListId is the fast
    // direction.
    for (const auto& [name, listId] : names)
        if (listId == id) return name;
    return std::string(UNKNOWN_NAME);
}
