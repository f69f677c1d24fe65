#include "graphics/SpriteSheets.h"

#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "graphics/DebugSpriteDrawer.h"
#include "graphics/sprites/TileMask.h"

#include <iostream>
#include <stdexcept>
#include <string>

SpriteSheets* SpriteSheets::getInstance() {
    // Made after the registry, so destroyed before it.
    static SpriteSheets instance(*SpriteManager::getInstance());
    return &instance;
}

SpriteSheets::SpriteSheets(SpriteManager& registry) : registry(registry) { registry.attachSheets(this); }

SpriteSheets::~SpriteSheets() { registry.attachSheets(nullptr); }

void SpriteSheets::initializeGraphics() {
    loadSpriteDrawers();
    initializeWalls();
    TileMask::initialize(TileMask::TILE_MASK, registry.getFolderPath("tile_mask.png"));
    TileMask::initialize(TileMask::TILE_TOP_MASK, registry.getFolderPath("tile_top_mask.png"));
    graphicsReady = true;
}

void SpriteSheets::loadSpriteDrawers() {
    // The invalid sprite first, under id 0: every missing id draws as it.
    if (!sprites.contains(SpriteManager::INVALID_ID)) {
        auto invalid = std::make_unique<DebugSpriteDrawer>();
        invalid->loadImage(registry.getFolderPath(SpriteManager::INVALID_IMAGE_NAME), {});
        sprites.emplace(SpriteManager::INVALID_ID, std::move(invalid));
    }
    for (const auto& [id, path] : registry.getImagePaths()) {
        if (sprites.contains(id)) continue;
        auto sheet = std::make_unique<DebugSpriteDrawer>();
        sheet->loadImage(path, {});
        sprites.emplace(id, std::move(sheet));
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
    auto sheet = std::make_unique<DebugSpriteDrawer>();
    sheet->loadImage(basePath, colors);
    sprites[customId] = std::move(sheet);
}
