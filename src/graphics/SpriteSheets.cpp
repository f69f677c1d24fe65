#include "graphics/SpriteSheets.h"

#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "graphics/DebugSpriteDrawer.h"
#include "graphics/sprites/TileMask.h"

#include <GL/glew.h>

#include <iostream>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

void deleteTexture(const DebugSpriteDrawer& sheet) {
    const GLuint name = sheet.getTextureId();
    if (name != 0) glDeleteTextures(1, &name);
}

// A sheet loaded from the file; a file that fails to load raises its error
// and leaves no texture behind (the sheet names its texture before reading).
std::unique_ptr<DebugSpriteDrawer> loadSheet(const std::string& path, const std::vector<Color>& colors) {
    auto sheet = std::make_unique<DebugSpriteDrawer>();
    try {
        sheet->loadImage(path, colors);
    } catch (...) {
        deleteTexture(*sheet);
        throw;
    }
    return sheet;
}

} // namespace

SpriteSheets* SpriteSheets::getInstance() {
    // Made after the registry, so destroyed before it.
    static SpriteSheets instance(*SpriteManager::getInstance());
    return &instance;
}

SpriteSheets::SpriteSheets(SpriteManager& registry) : registry(registry) { registry.attachSheets(this); }

SpriteSheets::~SpriteSheets() { registry.attachSheets(nullptr); }

void SpriteSheets::initializeGraphics() {
    // A new window: what is loaded by now was loaded for an earlier one.
    for (const auto& [id, sheet] : sprites) earlierWindowSheets.insert(id);
    loadSpriteDrawers();
    initializeWalls();
    TileMask::initialize(TileMask::TILE_MASK, registry.getFolderPath("tile_mask.png"));
    TileMask::initialize(TileMask::TILE_TOP_MASK, registry.getFolderPath("tile_top_mask.png"));
    graphicsReady = true;
}

void SpriteSheets::loadSpriteDrawers() {
    // The invalid sprite first, under id 0: every missing id draws as it.
    if (!sprites.contains(SpriteManager::INVALID_ID)) {
        sprites.emplace(SpriteManager::INVALID_ID,
                        loadSheet(registry.getFolderPath(SpriteManager::INVALID_IMAGE_NAME), {}));
    }
    for (const auto& [id, path] : registry.getImagePaths()) {
        if (sprites.contains(id)) continue;
        sprites.emplace(id, loadSheet(path, {}));
    }
}

void SpriteSheets::initializeWalls() {
    // The wall outline sheets get their connection masks. A mask that does
    // not fit its sheet is reported and the wall keeps the masks read before
    // it: the wall is still drawn, only less finely joined.
    for (const auto& [imageName, masks] : registry.getWallMasks()) {
        uint64_t id = registry.getImageId(imageName);
        if (id == SpriteManager::INVALID_ID) continue;
        auto sheet = sprites.find(id);
        if (sheet == sprites.end()) continue;
        try {
            sheet->second->setWallMasks(masks);
        } catch (const std::runtime_error& error) {
            std::cout << "Error. " << error.what() << "\n" << std::flush;
        }
    }
}

bool SpriteSheets::hasSprite(uint64_t id) const { return sprites.contains(id); }

DebugSpriteDrawer* SpriteSheets::getSprite(uint64_t id) {
    auto found = sprites.find(id);
    if (found != sprites.end()) return found->second.get();
    EventHandler::addEvent(HexEvent::makeGraphicsInvalidEvent(id));
    auto invalid = sprites.find(SpriteManager::INVALID_ID);
    return invalid == sprites.end() ? nullptr : invalid->second.get();
}

void SpriteSheets::createCustomizedSpriteId(uint64_t customId, uint64_t baseId, const std::vector<Color>& colors) {
    // Only file images can be recoloured: a custom id has no image of its own.
    std::string basePath = registry.getImagePath(baseId);
    if (basePath.empty()) return;
    // Custom ids come after the file images' and never equal one: a
    // definition under the invalid sprite's or a file image's id (a faulty or
    // hostile server's) would redraw every wall or tile of that image.
    if (customId == SpriteManager::INVALID_ID || !registry.getImagePath(customId).empty()) return;
    // The server answers every request for the id with its definition: the
    // same answer again changes nothing on screen and builds nothing.
    auto known = customDefinitions.find(customId);
    if (known != customDefinitions.end() && known->second.baseId == baseId && known->second.colors == colors &&
        sprites.contains(customId) && !earlierWindowSheets.contains(customId)) {
        return;
    }
    replaceSheet(customId, loadSheet(basePath, colors));
    customDefinitions[customId] = CustomDefinition{baseId, colors};
}

void SpriteSheets::replaceSheet(uint64_t id, std::unique_ptr<DebugSpriteDrawer> sheet) {
    std::unique_ptr<DebugSpriteDrawer>& slot = sprites[id];
    if (slot != nullptr && earlierWindowSheets.erase(id) == 0) deleteTexture(*slot);
    slot = std::move(sheet);
}

void SpriteSheets::forgetCustomSheets() {
    for (const auto& [id, definition] : customDefinitions) {
        auto sheet = sprites.find(id);
        if (sheet == sprites.end()) continue;
        if (earlierWindowSheets.erase(id) == 0) deleteTexture(*sheet->second);
        sprites.erase(sheet);
    }
    customDefinitions.clear();
}
