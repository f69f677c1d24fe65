// The wall masks of a sprite: which connection of a wall block a mask image
// cuts away, and the mask image of each. The sprite registry reads them from
// the image configuration files and the renderer's sheets apply them;
// DebugSpriteDrawer keeps them under their old names
// (DebugSpriteDrawer::WallConnections, DebugSpriteDrawer::WALL_TOP). They live
// here, in a header of their own, so that the registry, which the server
// uses too, can keep them without knowing the renderer.
#pragma once

#include <cstdint>
#include <map>
#include <string>

struct SpriteWalls {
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
};
