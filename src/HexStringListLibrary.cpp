#include "HexStringListLibrary.h"

#include "HexDefinitionMessages.h"

#include "HexStringLibrary.h"
#include "creatures/HexCreatureMasterManager.h"
#include "saving/SavedNumber.h"

#include <stdexcept>

namespace {

// What the getters hand out for a list id that names no list.
const std::set<uint64_t> invalid_string_list_set;
const std::vector<uint64_t> invalid_string_list_ordered;

}  // namespace

HexStringListLibrary* HexStringListLibrary::getInstance() {
    static HexStringListLibrary instance;
    return &instance;
}

HexStringListLibrary::HexStringListLibrary()
    : HexDefinitionLibrary(std::string(RELATIVE_PATH_TO_STRING_LISTS_FOLDER), "HexStringListLibrary") {
    HexDefinitionMessages::set("HexStringListLibrary",
                               {"Error. Duplicate string list name %s.", "Error. Failed to parse string list %s"});
}

void HexStringListLibrary::loadStringLists(const std::string& folder) {
    loadFolder(folder);
}

void HexStringListLibrary::loadStringListFile(const std::string& path) {
    loadFile(path);
}

std::pair<std::set<uint64_t>, std::vector<uint64_t>> HexStringListLibrary::makeStringList(
    const HexFileLoader::Entries& entries) {
    std::pair<std::set<uint64_t>, std::vector<uint64_t>> list;
    list.second.reserve(entries.size());
    HexStringLibrary* strings = HexStringLibrary::getInstance();
    for (const auto& [word, value] : entries) {
        // A line is a word alone; "KEY: value" is no line of a list.
        if (!value.empty()) throw std::runtime_error("Error. Unknown property " + word + ".");
        uint64_t id = strings->addString(word);
        list.first.insert(id);
        list.second.push_back(id);
    }
    return list;
}

bool HexStringListLibrary::hasDefinition(const std::string& name) const {
    return listIds.contains(name);
}

void HexStringListLibrary::addDefinition(const std::string& name, const HexFileLoader::Entries& entries) {
    // A city's NAMES may name any list, so every word may become a creature's
    // name, be saved with it and be read back: a word that the name rule of
    // the saves refuses ("Al/paca", "..", 65 bytes) would make the world's
    // next start fail. It is left out, with its line; the list keeps the rest.
    HexFileLoader::Entries kept;
    std::vector<std::string> refused;
    kept.reserve(entries.size());
    for (const HexFileLoader::Entry& entry : entries) {
        if (entry.second.empty() && !HexCreatureMasterManager::isAcceptableName(entry.first)) {
            refused.push_back(entry.first);
        } else {
            kept.push_back(entry);
        }
    }
    auto [set, ordered] = makeStringList(kept);
    uint64_t id = nextListId;
    listIds[name] = id;
    lists[id] = std::move(set);
    orderedLists[id] = std::move(ordered);
    ++nextListId;
    for (const std::string& word : refused) {
        reportSkipped(name, "Error. Invalid name " + SavedNumber::quoted(word) + ": " +
                                HexCreatureMasterManager::describeNameRule() + "; it is left out of the list.");
    }
}

uint64_t HexStringListLibrary::getStringListId(const std::string& name) const {
    auto found = listIds.find(name);
    return found == listIds.end() ? 0 : found->second;
}

const std::set<uint64_t>& HexStringListLibrary::getStringList(uint64_t listId) const {
    auto found = lists.find(listId);
    return found == lists.end() ? invalid_string_list_set : found->second;
}

const std::vector<uint64_t>& HexStringListLibrary::getStringOrderedList(uint64_t listId) const {
    auto found = orderedLists.find(listId);
    return found == orderedLists.end() ? invalid_string_list_ordered : found->second;
}
