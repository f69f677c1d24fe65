#include "saving/CustomizedSpriteLoader.h"

#include "HexWorld.h"
#include "graphics/CustomizedSpriteHandler.h"
#include "graphics/SpriteManager.h"
#include "saving/SavedEntityFile.h"
#include "saving/SavedFileReader.h"
#include "saving/SavedReadPlace.h"

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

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

} // namespace

CustomizedSpriteLoader::CustomizedSpriteLoader(HexWorld* world) : world(world) {}

bool CustomizedSpriteLoader::saveCustomSpritesToDisk(const std::string& path) {
    HexFileLoader::FileContents sections;
    SpriteManager* sprites = SpriteManager::getInstance();
    // Only a server world records recoloured sprites; any other saves an empty file.
    if (const CustomizedSpriteHandler* handler = world->getCustomizedSpriteHandler()) {
        for (const auto& [id, definition] : handler->getAllCustomSprites()) {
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
