// One loaded sprite sheet of the renderer: texture, image size, frame layout
// and wall masks. The sprite registry (SpriteManager) owns one per sprite id
// once a window exists. Only the parts the registry names without a window
// live here so far: the wall connection keys of the mask maps. Loading,
// recolouring and drawing come with the world renderer.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class DebugSpriteDrawer {
public:
    // The connection a wall mask cuts: the top, the six sides and the bottom.
    enum WallConnections : int32_t {
        WALL_TOP = 0,
        WALL_DIR_1 = 1,
        WALL_DIR_2 = 2,
        WALL_DIR_3 = 3,
        WALL_DIR_4 = 4,
        WALL_DIR_5 = 5,
        WALL_DIR_6 = 6,
        WALL_BOTTOM = 7,
    };
    // Connection -> full path of its mask image.
    using WallMasks = std::map<WallConnections, std::string>;

    virtual ~DebugSpriteDrawer() = default;
};
