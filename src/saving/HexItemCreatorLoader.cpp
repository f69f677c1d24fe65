/*
 * Keeps the item creator record across a save and a load, as one section per item id holding the
 * creator's id. Saving turns the manager's table into sections and writes them in one call.
 * Loading parses the whole file first, then passes each pair to the manager as its section is
 * read, so an error in a later section leaves the earlier pairs recorded.
 */
#include "saving/HexItemCreatorLoader.h"

#include "HexFileLoader.h"
#include "saving/SavedEntityFile.h"
#include "saving/SavedFileReader.h"
#include "HexWorld.h"
#include "items/HexItemCreatorManager.h"
#include "saving/SaveSerializer.h"
#include "saving/SavedReadPlace.h"
#include "saving/SavedReference.h"

#include <filesystem>

HexItemCreatorLoader::HexItemCreatorLoader(HexWorld* world) : world(world) {}

bool HexItemCreatorLoader::saveItemCreatorsToDisk(const std::string& path) {
    HexFileLoader::FileContents sections;
    for (const auto& [itemId, creatorId] : world->getItemCreatorManager()->getAllCreators()) {
        sections[std::to_string(itemId)].emplace_back("creator_id", std::to_string(creatorId));
    }
    return HexFileLoader::saveFileContents(path, sections);
}

void HexItemCreatorLoader::loadItemCreatorsFromDisk(const std::string& path) {
    // symlink_status looks at the link itself, so a link whose target is gone counts as present
    // and goes on to the reader instead of passing for an old save.
    std::error_code error;
    // Saves made before the record was kept have no such file.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
        return;
    }
    const HexFileLoader::FileContents sections = SavedEntityFile::load(path, *world);
    HexItemCreatorManager* creators = world->getItemCreatorManager();
    for (const auto& [name, entries] : sections) {
        const SavedReadPlace::Section place(name);
        const uint64_t itemId = SavedReference::sectionId(name);
        SavedEntityFile::requireKeys(entries, {"creator_id"});
        uint64_t creatorId = 0;
        for (const auto& [key, value] : entries) {
            const SavedReadPlace::Entry at(key, value);
            if (key == "creator_id") {
                creatorId = SavedReference::valueId(value);
            }
        }
        if (creatorId != 0) {
            creators->setCreator(itemId, creatorId);
        }
    }
}
