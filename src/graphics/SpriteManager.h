// Registry of the sprite images: gives every image of the sprite folder its
// sprite id, in sorted file-name order, so machines with the same data agree.
// Only the name look-up exists so far; the folder listing and textures come
// with the appearance subsystem.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class SpriteManager {
public:
    static SpriteManager* getInstance();
    virtual ~SpriteManager() = default;

    // Sprite id of the image of that name (its file name); 0 when no image has
    // that name. Adds and reports nothing.
    uint64_t getImageId(const std::string& name) const;

private:
    SpriteManager() = default;

    std::map<std::string, uint64_t> imageIds;  // image file name -> sprite id
};
