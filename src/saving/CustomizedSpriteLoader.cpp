#include "saving/CustomizedSpriteLoader.h"

#include "HexWorld.h"
#include "creatures/HexCreature.h"
#include "graphics/CustomizedSpriteHandler.h"
#include "graphics/SpriteManager.h"
#include "items/HexItem.h"
#include "saving/SaveFileHandler.h"
#include "saving/SavedEntityFile.h"
#include "saving/SavedFileReader.h"
#include "saving/SavedReadPlace.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <set>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;


// Red, green, blue and alpha of every colour, all joined by commas.
std::string colorsToString(const std::vector<Color>& colors) {
    std::string text;
    for (const Color& color : colors) {
        for (uint8_t channel : {color.r, color.g, color.b, color.a}) {
            if (!text.empty()) {
                text += ',';
            }
            text += std::to_string(channel);
        }
    }
    return text;
}

// Four pieces a colour; a last group of fewer is no colour. Each piece keeps
// its low eight bits, as the colour bytes always have.
void appendColors(const std::string& text, std::vector<Color>& colors) {
    const std::vector<std::string> pieces = HexFileLoader::splitString(text, ',');
    for (std::size_t first = 0; first + 4 <= pieces.size(); first += 4) {
        colors.push_back(Color{static_cast<uint8_t>(std::stoi(pieces[first])),
                               static_cast<uint8_t>(std::stoi(pieces[first + 1])),
                               static_cast<uint8_t>(std::stoi(pieces[first + 2])),
                               static_cast<uint8_t>(std::stoi(pieces[first + 3]))});
    }
}

uint64_t idOf(int32_t value) { return static_cast<uint64_t>(static_cast<uint32_t>(value)); }

// The sprites that the world's creatures (either layer, base and effective
// values) and items wear. A leaving creature is no longer saved, but what it
// wears is kept all the same: keeping a definition too many costs nothing.
std::set<uint64_t> wornInWorld(const HexWorld& world) {
    std::set<uint64_t> worn;
    for (const auto& [id, creature] : world.getAllCreatures()) {
        for (auto property : {HexCreature::GRAPHICS_ID, HexCreature::EXTRA_GRAPHICS_ID}) {
            worn.insert(idOf(creature->getProperty(property, HexCreature::BASE_PROPERTIES)));
            worn.insert(idOf(creature->getProperty(property, HexCreature::EFFECTIVE_PROPERTIES)));
        }
    }
    for (const auto& [id, item] : world.getAllItems()) {
        worn.insert(idOf(item->getProperty(HexItem::GRAPHICS)));
    }
    return worn;
}

// The sprite names that the creatures and items stored in the world's player
// folders wear (logged-out players, their slaves, a store cut short), as
// their files name them. False when one of those files cannot be read: what
// it wears is then unknown.
bool wornInPlayerFolders(const HexWorld& world, std::set<std::string>& names) {
    if (world.getName().empty()) {
        return true; // a world without a saved game has no player folders
    }
    const fs::path players =
        SaveFileHandler(world.getArgc(), world.getArgv(), world.getName()).getSaveFolder() /
        RELATIVE_PATH_TO_PLAYER_CREATURES_FOLDER;
    std::error_code error;
    if (!fs::is_directory(players, error)) {
        return !fs::exists(fs::symlink_status(players, error));
    }
    try {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(players)) {
            const std::string file = entry.path().filename().string();
            if (!entry.is_regular_file() ||
                (file != RELATIVE_PATH_TO_CREATURES_FILE && file != RELATIVE_PATH_TO_ITEMS_FILE)) {
                continue;
            }
            SavedReadPlace::clear();
            for (const auto& [section, entries] : loadSavedFileContents(entry.path().string())) {
                for (const auto& [key, value] : entries) {
                    if (key == "graphics" || key == "base_graphics" || key == "extra_graphics" ||
                        key == "base_extra_graphics") {
                        names.insert(value);
                    }
                }
            }
        }
    } catch (const std::exception&) {
        // The error's path names a player's folder, whose name is the uid
        // that proves ownership of the player: it is not printed.
        std::cout << "Error. A stored player's file could not be read; every recoloured sprite is kept.\n"
                  << std::flush;
        return false;
    }
    return true;
}

} // namespace

CustomizedSpriteLoader::CustomizedSpriteLoader(HexWorld* world) : world(world) {}

bool CustomizedSpriteLoader::saveCustomSpritesToDisk(const std::string& path) {
    HexFileLoader::FileContents sections;
    SpriteManager* sprites = SpriteManager::getInstance();
    // Only a server world records recoloured sprites; any other saves an empty file.
    if (const CustomizedSpriteHandler* handler = world->getCustomizedSpriteHandler()) {
        // A definition that nothing of the saved game wears (a look a player
        // has replaced since) is left out: it would only grow the file.
        const std::set<uint64_t> worn = wornInWorld(*world);
        std::set<std::string> wornNames;
        const bool wornKnown = wornInPlayerFolders(*world, wornNames);
        for (const auto& [id, definition] : handler->getAllCustomSprites()) {
            if (wornKnown && worn.count(id) == 0 && wornNames.count(sprites->getImageName(id)) == 0) {
                continue;
            }
            sections[sprites->getImageName(id)] = {{"parent_name", sprites->getImageName(definition.baseId)},
                                                   {"colors", colorsToString(definition.colors)}};
        }
    }
    return HexFileLoader::saveFileContents(path, sections);
}

void CustomizedSpriteLoader::loadCustomSpritesFromDisk(const std::string& path) {
    const HexFileLoader::FileContents sections = SavedEntityFile::load(path, *world);
    SpriteManager* sprites = SpriteManager::getInstance();
    CustomizedSpriteHandler* handler = world->getCustomizedSpriteHandler();
    for (const auto& [name, entries] : sections) {
        const SavedReadPlace::Section place(name);
        SavedEntityFile::requireKeys(entries, {"parent_name", "colors"});
        uint64_t parentId = 0;
        std::vector<Color> colors;
        for (const auto& [key, value] : entries) {
            const SavedReadPlace::Entry at(key, value);
            if (key == "parent_name") {
                parentId = sprites->getImageId(value);
                // The writer's own word for a base sprite the registry has no
                // name for: the sprite is skipped, as it always was. Any other
                // name of nothing is damage: dropped, every creature and item
                // drawn with it would lose its colours for good at the next save.
                if (parentId == 0 && value != SpriteManager::INVALID_NAME) {
                    throw std::runtime_error("Error. Custom sprite " + name + " has no valid parent image.");
                }
            } else if (key == "colors") {
                appendColors(value, colors);
            }
        }
        if (parentId != 0 && !colors.empty() && handler != nullptr) {
            handler->addCustomSpriteDefinition(sprites->getUniqueGraphicsId(), parentId, colors);
        }
    }
}
