#include "graphics/SpriteManager.h"

SpriteManager* SpriteManager::getInstance() {
    static SpriteManager instance;
    return &instance;
}

uint64_t SpriteManager::getImageId(const std::string& name) const {
    auto found = imageIds.find(name);
    return found == imageIds.end() ? 0 : found->second;
}
