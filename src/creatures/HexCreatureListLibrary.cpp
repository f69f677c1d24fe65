/*
 * Turns each list definition into two sets under one new id: the creature type ids its keys name,
 * and the sprite ids those types can show. Names are resolved through the creature library given
 * at construction, so its types have to be loaded first; a list read earlier would skip them as
 * invalid. Ids start at 1, which leaves 0 free to mean that no list has the name. The look-ups
 * return references into the maps, or to one shared empty set.
 */
#include "creatures/HexCreatureListLibrary.h"

#include "HexDefinitionMessages.h"

#include "HexStringLibrary.h"
#include "HexStringListLibrary.h"
#include "creatures/HexCreatureLibrary.h"
#include "graphics/SpriteManager.h"


namespace {

const std::set<uint64_t> empty_list;

}  // namespace

HexCreatureListLibrary* HexCreatureListLibrary::getInstance() {
    static HexCreatureListLibrary creature_list_library(*HexCreatureLibrary::getInstance());
    return &creature_list_library;
}

HexCreatureListLibrary::HexCreatureListLibrary(const HexCreatureLibrary& creatures)
    : HexDefinitionLibrary(std::string(RELATIVE_PATH_TO_CREATURE_LISTS_FOLDER), "HexCreatureListLibrary"),
      creatures(creatures) {
    HexDefinitionMessages::set("HexCreatureListLibrary",
                               {"Error. Duplicate creature list name %s.", "Error. Failed to parse creature list %s"});
}

std::set<uint64_t> HexCreatureListLibrary::makeCreatureList(const HexFileLoader::Entries& entries) const {
    std::set<uint64_t> types;
    // Only the key counts, and the set merges repeats. A list whose names are all unknown still
    // gets an id, with empty sets.
    for (const auto& [name, ignoredValue] : entries) {
        uint64_t typeId = creatures.getCreatureId(name);
        if (typeId == 0) {
            reportSkipped(getLoadingEntry(), "Error. Invalid creature name " + name);
            continue;
        }
        types.insert(typeId);
    }
    return types;
}

std::set<uint64_t> HexCreatureListLibrary::makeCreatureSpriteList(const std::set<uint64_t>& creatureTypes) const {
    std::set<uint64_t> sprites;
    const SpriteManager* spriteManager = SpriteManager::getInstance();
    for (uint64_t typeId : creatureTypes) {
        const auto& values = creatures.getCreatureTypeProperties(typeId);
        // The property is a signed 32-bit value; going through uint32_t keeps a negative one from
        // being sign-extended to 64 bits, so -1 becomes 4294967295.
        sprites.insert(static_cast<uint32_t>(values[static_cast<size_t>(HexCreature::GRAPHICS_ID)]));
        uint64_t alternatives = creatures.getCreatureSpriteAlternativesId(typeId);
        if (alternatives == 0) continue;
        for (uint64_t stringId : HexStringListLibrary::getInstance()->getStringList(alternatives)) {
            sprites.insert(spriteManager->getImageId(HexStringLibrary::getInstance()->getString(stringId)));
        }
    }
    return sprites;
}

void HexCreatureListLibrary::loadCreatureListEntry(const std::string& name, const HexFileLoader::Entries& entries) {
    // Both sets are built before anything is stored, so an exception while resolving names or
    // sprites registers nothing and uses up no id.
    std::set<uint64_t> types = makeCreatureList(entries);
    std::set<uint64_t> sprites = makeCreatureSpriteList(types);
    listIds[name] = nextListId;
    creatureLists[nextListId] = std::move(types);
    spriteLists[nextListId] = std::move(sprites);
    ++nextListId;
}

bool HexCreatureListLibrary::hasDefinition(const std::string& name) const {
    return listIds.count(name) != 0;
}

void HexCreatureListLibrary::addDefinition(const std::string& name, const HexFileLoader::Entries& entries) {
    loadCreatureListEntry(name, entries);
}

uint64_t HexCreatureListLibrary::getCreatureListId(const std::string& name) const {
    auto found = listIds.find(name);
    return found == listIds.end() ? 0 : found->second;
}

const std::set<uint64_t>& HexCreatureListLibrary::getCreatureList(uint64_t listId) const {
    auto found = creatureLists.find(listId);
    return found == creatureLists.end() ? empty_list : found->second;
}

const std::set<uint64_t>& HexCreatureListLibrary::getCreatureSpriteList(uint64_t listId) const {
    auto found = spriteLists.find(listId);
    return found == spriteLists.end() ? empty_list : found->second;
}
